// Picture files as property bags and LoadPicture read them: whatever bytes they hold, the picture
// object reads them or refuses them with "Invalid picture"; a picture that is read draws and saves.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/ImageChecks.h"
#include "platform/com/StdPicture.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/VbError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lantrix::fuzz::LimitPlatformPictures();
    platform::Ref<platform::IPictureDisp> picture;
    try {
        picture = platform::pictureFromBytes(std::span<const std::uint8_t>(data, size));
    } catch (const platform::VbError& error) {
        if (error.number() != kInvalidPictureError) std::abort();
        return 0;
    }
    const SIZE px = picture->pixelSize();
    if (px.cx <= 0 || px.cy <= 0) std::abort();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 16, 16);
    HBITMAP previous = SelectObject(dc, bitmap);
    picture->Render(dc, 0, 0, 16, 16, 0, picture->Height(), picture->Width(), -picture->Height(), nullptr);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    if (picture->fileBytes().size() != size) std::abort();  // the bytes it was read from
    return 0;
}
