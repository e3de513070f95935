// The image bank: the 30 pictures that every device control of the process draws from.
//
// The pictures are our own artwork (resources/dravik/, drawn by artwork/DrawArtwork.cpp),
// carried inside the library as icon files. The bank decodes them once, on the first access by
// any control, into 32-bit premultiplied bitmaps that controls blend onto their drawing, and
// keeps them for the life of the process. User-interface thread.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "devicecontrol/BankPicture.h"
#include "platform/base/WinTypes.h"

namespace dravik {

// One picture file carried by the library.
struct ArtworkFile {
    std::string_view name;  // "imgTemp"
    std::span<const unsigned char> bytes;
};
// Every carried picture file (generated at build time).
const std::vector<ArtworkFile>& artworkFiles();

class ImageBank {
public:
    // The bank of the process, loaded on first use.
    static const ImageBank& shared();

    // The picture as a 32-bit premultiplied bitmap of its own size (null for None or a picture
    // that could not be read).
    HBITMAP bitmap(BankPicture picture) const { return bitmaps_[static_cast<std::size_t>(picture)]; }
    // Its size in pixels (0 when missing).
    int pixelSize(BankPicture picture) const;
    // The hand picture as a pointer whose hot spot is the tip of its finger (null when missing).
    HCURSOR handCursor() const { return handCursor_; }

private:
    ImageBank();
    std::array<HBITMAP, kBankPictureCount + 1> bitmaps_{};
    HCURSOR handCursor_ = nullptr;
};

}  // namespace dravik
