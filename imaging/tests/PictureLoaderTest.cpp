// Loading an image object: the format is found from the data whatever the source, windows and
// small sources are refused before anything changes, and the original bytes are kept on request.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/PictureLoader.h"
#include "imaging/PixelBudget.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/tests/IconTestSupport.h"
#include "imaging/tests/MagickReference.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/tests/TempFolder.h"

namespace lantrix {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

Bytes SmallPng() {
    return test::SimplePng({.width = 3, .height = 2, .colorType = 6},
                           {Bytes(12, 200), {1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0}});
}

// An icon file with entries of 16, 32 and 48 pixels, 32 bits each.
Bytes ThreeSizeIcon() {
    std::vector<test::DirectoryEntry> entries;
    for (const std::uint32_t side : {16u, 32u, 48u}) {
        test::BitmapEntry e{.width = side, .height = side, .bitCount = 32};
        e.colorBits.assign(side * side * 4, 0xFF);
        entries.push_back(test::Entry(e));
    }
    return test::IconFile(entries);
}

Bytes Bmp32(std::uint8_t alpha) {
    Bytes out{'B', 'M'};
    test::PutLe32(out, 54 + 16);
    test::PutLe32(out, 0);
    test::PutLe32(out, 54);
    test::PutLe32(out, 40);
    test::PutLe32(out, 2);
    test::PutLe32(out, 2);
    test::PutLe16(out, 1);
    test::PutLe16(out, 32);
    for (int i = 0; i < 6; ++i) test::PutLe32(out, 0);
    for (int i = 0; i < 4; ++i) out.insert(out.end(), {10, 20, 30, alpha});
    return out;
}

Bytes Gif() {
    // A 2 x 2 GIF of one colour: clear, four index-0 codes, end (3 bits each).
    Bytes g{'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 1, 2, 3, 4, 5, 6};
    g.insert(g.end(), {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 3, 0x04, 0x00, 0x05, 0, 0x3B});
    g.resize(std::max<std::size_t>(g.size(), 60), 0);  // padding after the trailer is ignored
    return g;
}

TEST(PictureLoader, TheFormatIsFoundFromTheData) {
    const struct {
        const char* name;
        Bytes data;
        std::int32_t imageType;
    } cases[] = {
        {"PNG", SmallPng(), ImageTypes::Png},
        {"GIF", Gif(), ImageTypes::Gif},
        {"icon", ThreeSizeIcon(), ImageTypes::AlphaIcon},
        {"cursor", test::IconFile({test::Entry({.width = 8, .height = 8, .bitCount = 4})}, 2), ImageTypes::MaskedCursor},
        {"32-bit BMP", Bmp32(0), ImageTypes::Bitmap},
        {"32-bit BMP with alpha", Bmp32(40), ImageTypes::PremultipliedAlphaBmp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cAlphaDIB image;
        PictureLoader loader(image);
        ASSERT_TRUE(loader.LoadPicture_Stream(c.data)) << PictureErrorName(loader.error());
        EXPECT_EQ(image.ImageType(), c.imageType);
    }
}

TEST(PictureLoader, SmallSourcesAndBadWindowsKeepTheCurrentImage) {
    Bytes data = SmallPng();
    data.resize(200, 0);
    cAlphaDIB image;
    PictureLoader loader(image);
    ASSERT_TRUE(loader.LoadPicture_Stream(data));
    const HBITMAP before = image.Handle();
    EXPECT_FALSE(loader.LoadPicture_Stream(data, 0, 0, 0, 56));
    EXPECT_FALSE(loader.LoadPicture_Stream(data, 0, 0, 150, 0));  // 50 bytes to the end
    EXPECT_FALSE(loader.LoadPicture_Stream(data, 0, 0, 100, 101));
    EXPECT_FALSE(loader.LoadPicture_Stream({}));
    EXPECT_EQ(image.Handle(), before);

    // 57 bytes that no reader knows: the readers run and the image is gone.
    EXPECT_FALSE(loader.LoadPicture_Stream(Bytes(57, 0x11)));
    EXPECT_EQ(image.Handle(), nullptr);
    EXPECT_EQ(image.ImageType(), ImageTypes::NoImage);
}

TEST(PictureLoader, WindowsAndKeptBytes) {
    const Bytes png = SmallPng();
    Bytes array(10, 0xAB);
    array.insert(array.end(), png.begin(), png.end());
    cAlphaDIB image;
    PictureLoader loader(image);
    // A start below 0 starts at 0 (and finds no picture there); a window finds it.
    EXPECT_FALSE(loader.LoadPicture_Stream(array, 0, 0, -5, 0));
    ASSERT_TRUE(loader.LoadPicture_Stream(array, 0, 0, 10, 0, true));
    std::vector<std::uint8_t> kept;
    ASSERT_TRUE(loader.GetOrginalFormat(kept));
    EXPECT_EQ(kept, array);  // the whole array, not the window

    ASSERT_TRUE(loader.LoadPicture_Stream(png));
    EXPECT_FALSE(loader.GetOrginalFormat(kept));
    EXPECT_TRUE(kept.empty());
}

TEST(PictureLoader, ReloadingTheKeptBytesAtAnotherIconSize) {
    cAlphaDIB image;
    PictureLoader loader(image);
    ASSERT_TRUE(loader.LoadPicture_Stream(ThreeSizeIcon(), 16, 16, 0, 0, true));
    EXPECT_EQ(image.Width(), 16);
    ASSERT_TRUE(loader.LoadPicture_FromOrignalFormat(48, 48));
    EXPECT_EQ(image.Width(), 48);
    std::vector<std::uint8_t> kept;
    EXPECT_TRUE(loader.GetOrginalFormat(kept));
    EXPECT_EQ(kept, ThreeSizeIcon());

    // Out-of-range requests: -16 counts as 0 (the reader's 32), depth 40 as 32.
    ASSERT_TRUE(loader.LoadPicture_Stream(ThreeSizeIcon(), -16, -16, 0, 0, false, 40));
    EXPECT_EQ(image.Width(), 32);

    cAlphaDIB fresh;
    EXPECT_FALSE(PictureLoader(fresh).LoadPicture_FromOrignalFormat());
}

class LoaderFiles : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const Bytes& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    const ::platform::testing::TempFolder folder_{"lantrix-loader"};
    const fs::path dir_ = folder_.path();
};

TEST_F(LoaderFiles, FilesOfEveryFormat) {
    cAlphaDIB image;
    PictureLoader loader(image);
    const fs::path png = Write("a.png", SmallPng());
    ASSERT_TRUE(loader.LoadPicture_File(png.string(), 0, 0, true));
    EXPECT_EQ(image.ImageType(), ImageTypes::Png);
    std::vector<std::uint8_t> kept;
    ASSERT_TRUE(loader.GetOrginalFormat(kept));
    EXPECT_EQ(kept, SmallPng());  // exactly the file's bytes

    ASSERT_TRUE(loader.LoadPicture_File(Write("b.ico", ThreeSizeIcon()).string(), 48, 48, true));
    EXPECT_EQ(image.Width(), 48);
    EXPECT_TRUE(loader.GetOrginalFormat(kept));
    EXPECT_EQ(kept, ThreeSizeIcon());
    ASSERT_TRUE(loader.LoadPicture_File(Write("c.gif", Gif()).string()));
    EXPECT_EQ(image.ImageType(), ImageTypes::Gif);
    ASSERT_TRUE(loader.LoadPicture_File(Write("d.bmp", Bmp32(0)).string(), 0, 0, true));
    EXPECT_EQ(image.ImageType(), ImageTypes::Bitmap);

    // A 56-byte file, a missing one, a folder (even one named like a picture) and a named pipe
    // (which would never end) leave the image and its kept bytes as they were.
    const HBITMAP before = image.Handle();
    Bytes small = SmallPng();
    small.resize(56);
    EXPECT_FALSE(loader.LoadPicture_File(Write("small.png", small).string()));
    EXPECT_FALSE(loader.LoadPicture_File((dir_ / "missing.png").string()));
    fs::create_directory(dir_ / "folder.png");
    EXPECT_FALSE(loader.LoadPicture_File((dir_ / "folder.png").string()));
    EXPECT_FALSE(loader.LoadPicture_File(dir_.string()));
    const fs::path pipe = dir_ / "pipe.bmp";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(loader.LoadPicture_File(pipe.string()));
    EXPECT_EQ(image.Handle(), before);
    EXPECT_EQ(image.ImageType(), ImageTypes::Bitmap);
    EXPECT_TRUE(loader.GetOrginalFormat(kept));
    EXPECT_EQ(kept, Bmp32(0));
}

// Bytes this process has read from files so far (the kernel's count of read() calls).
std::uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

TEST_F(LoaderFiles, ALargeFileThatIsNoPictureIsRefusedUnread) {
    // Sparse files of zeros named like pictures: 1 GiB, twice the default budget, is refused by
    // its size; below the budget, the first bytes refuse it. Nothing is read past those, and the
    // current picture stays only for the refusal by size (a refused header has started the
    // format detection, which empties the image).
    cAlphaDIB image;
    PictureLoader loader(image);
    ASSERT_TRUE(loader.LoadPicture_File(Write("a.png", SmallPng()).string()));
    const fs::path huge = dir_ / "zeros.png";
    std::ofstream(huge).close();
    fs::resize_file(huge, 1ull << 30);
    const fs::path smaller = dir_ / "zeros.bmp";
    std::ofstream(smaller).close();
    fs::resize_file(smaller, 300ull << 20);

    std::uint64_t before = BytesReadSoFar();
    EXPECT_FALSE(loader.LoadPicture_File(huge.string()));
    EXPECT_EQ(loader.error(), PictureError::OverPixelBudget);
    EXPECT_EQ(image.ImageType(), ImageTypes::Png);
    EXPECT_LT(BytesReadSoFar() - before, 64u * 1024);

    before = BytesReadSoFar();
    EXPECT_FALSE(loader.LoadPicture_File(smaller.string()));
    EXPECT_EQ(loader.error(), PictureError::BadData);
    EXPECT_EQ(image.Handle(), nullptr);
    EXPECT_LT(BytesReadSoFar() - before, 64u * 1024);

    // Under a budget lowered below its size a real picture file is refused the same way.
    ScopedImageByteBudget budget(SmallPng().size() - 1);
    EXPECT_FALSE(loader.LoadPicture_File(Write("b.png", SmallPng()).string()));
    EXPECT_EQ(loader.error(), PictureError::OverPixelBudget);
}

TEST_F(LoaderFiles, APictureThePlatformLoaderReads) {
    if (!test::MagickAvailable()) GTEST_SKIP() << "ImageMagick's convert is not available";
    const fs::path jpeg = dir_ / "photo.jpg";
    ASSERT_TRUE(test::MagickConvert({"-seed", "2", "-size", "40x30", "plasma:fractal", jpeg.string()}));
    cAlphaDIB image;
    ASSERT_TRUE(PictureLoader(image).LoadPicture_File(jpeg.string()));
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(image.ImageType(), ImageTypes::Bitmap);
    EXPECT_FALSE(image.Alpha());
}

TEST(PictureLoader, PictureObjectsAndHandles) {
    cAlphaDIB image;
    PictureLoader loader(image);
    ASSERT_TRUE(loader.LoadPicture_Stream(SmallPng()));
    EXPECT_FALSE(loader.LoadPicture_StdPicture(nullptr));
    EXPECT_EQ(image.Handle(), nullptr);

    const auto bitmap = platform::pictureFromBytes(SmallPng());
    ASSERT_TRUE(loader.LoadPicture_StdPicture(bitmap.get()));
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.ImageType(), ImageTypes::Bitmap);

    // A handle is consumed by the load.
    HBITMAP handle = CreateCompatibleBitmap(nullptr, 5, 4);
    ASSERT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(handle)), OBJ_BITMAP);
    ASSERT_TRUE(loader.LoadPicture_ByHandle(handle));
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(handle)), 0u);
    EXPECT_FALSE(loader.LoadPicture_ByHandle(nullptr));
}

}  // namespace
}  // namespace lantrix
