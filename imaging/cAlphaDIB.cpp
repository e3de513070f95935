// The image object: creation, the DIB section's life, the own device context, the capability
// switches and the GDI+ session token (see cAlphaDIB.h).
#include "imaging/cAlphaDIB.h"

#include <cstring>

#include "imaging/PixelBudget.h"
#include "imaging/ZlibBinding.h"
#include "imaging/cGDIPlus.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Painting.h"

namespace lantrix {

SystemVersion SystemVersion::Running() {
    SystemVersion version;
    version.platformId = Win32NT;
    version.major = 10;
    return version;
}

std::int32_t CapFlagsForSystem(const SystemVersion& version) {
    using namespace CapabilityFlags;
    // The minor version separates 95 (4.0) from 98 (4.10) and ME (4.90): 4.10 gives 8 + 16 = 24,
    // while 4.0 gives 32.
    if (version.platformId == SystemVersion::Win32Windows)
        return version.minor != 0 ? SystemAlphaBlend | Windows9x : NoGdiplus;
    if (version.major > 4) return SystemAlphaBlend | AlphaBlendFriendly;
    // Only major versions up to 4 get here. Service pack 5 gives 32; service pack 6 gives 0, which
    // offers no AlphaBlend but still lets GDI+ be probed.
    if (version.servicePackMajor < 6) return NoGdiplus;
    return 0;
}

cAlphaDIB::cAlphaDIB() : cAlphaDIB(SystemVersion::Running()) {}

cAlphaDIB::cAlphaDIB(const SystemVersion& system) : capFlags_(CapFlagsForSystem(system)) {
    // CapFlagsForSystem never sets GdiplusEnabled, so this call gets past the setter's no-change
    // test and really probes, unless NoGdiplus is set.
    isGDIplusEnabled(true);
    if (isGDIplusEnabled()) highQualityInterpolation_ = true;
}

cAlphaDIB::~cAlphaDIB() { DestroyDIB(); }

// ---- The image ------------------------------------------------------------------------------

bool cAlphaDIB::InitializeDIB(std::int32_t Width, std::int32_t Height) {
    // Runs before the size checks, so a refused size also loses the old image, its kept bytes and
    // the own DC.
    DestroyDIB();
    if (Width <= 0 || Height == 0) return false;
    // Widened before negating, because -2147483648 has no positive 32-bit counterpart.
    const std::int64_t rows = Height < 0 ? -static_cast<std::int64_t>(Height) : Height;
    const std::int64_t byteCount = static_cast<std::int64_t>(Width) * rows * kBytesPerPixel;
    if (byteCount > INT32_MAX || !WithinPixelBudget(Width, rows)) return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = Width;
    info.bmiHeader.biHeight = static_cast<LONG>(rows);  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(byteCount);

    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // DestroyDIB has just deleted the own DC, so a managed one is made again here. The new bitmap
    // is not selected into it until LoadDIBinDC(true).
    if (manageOwnDC_ && !ownDC_) ownDC_ = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!section || !bits) {
        if (section) DeleteObject(section);
        return false;
    }
    handle_ = section;
    bits_ = static_cast<std::uint8_t*>(bits);
    width_ = Width;
    height_ = static_cast<std::int32_t>(rows);
    // A new DIB section is all zero already (the system hands out cleared memory): no second
    // clearing pass over a picture that a reader is about to write whole.
    alpha_ = true;
    imageType_ = ImageTypes::Blank;
    return true;
}

void cAlphaDIB::DestroyDIB() {
    // The DC goes first: GDI does not delete a bitmap that is still selected into a DC, so the old
    // bitmap must be back before DeleteObject below.
    if (ownDC_) {
        if (prevBitmap_) SelectObject(ownDC_, prevBitmap_);
        DeleteDC(ownDC_);
        ownDC_ = nullptr;
    }
    if (handle_) {
        DeleteObject(handle_);
        // InitializeDIB comes through here as well, so bytes stored before an existing image is
        // replaced are lost; SetOriginalFormat belongs after the reader has made the new image.
        originalBytes_.clear();
        originalBytes_.shrink_to_fit();
    }
    width_ = 0;
    height_ = 0;
    handle_ = nullptr;
    bits_ = nullptr;
    prevBitmap_ = nullptr;
    alpha_ = false;
    imageType_ = ImageTypes::NoImage;
}

void cAlphaDIB::EraseDIB() {
    if (!handle_) return;
    std::memset(bits_, 0, Pixels().sizeBytes());
    imageType_ = ImageTypes::Blank;
    alpha_ = true;
}

void cAlphaDIB::SetOriginalFormat(std::span<const std::uint8_t> bytes) {
    originalBytes_.assign(bytes.begin(), bytes.end());
}

// ---- The own memory device context --------------------------------------------------------

HDC cAlphaDIB::CreateOwnDC() {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    return dc;
}

HDC cAlphaDIB::LoadDIBinDC(bool bLoad) {
    if (bLoad) {
        if (!handle_) return nullptr;
        if (!ownDC_) ownDC_ = CreateOwnDC();
        if (!ownDC_) return nullptr;
        // Selected only once: a second SelectObject would return the image's own bitmap, and
        // storing that would lose the DC's original one, which has to go back before the DC is
        // deleted.
        if (!prevBitmap_) prevBitmap_ = SelectObject(ownDC_, handle_);
        return ownDC_;
    }
    // A set prevBitmap_ implies a live ownDC_, since both are cleared together wherever the DC is
    // deleted. Without a selection, unloading leaves the DC alone.
    if (prevBitmap_) {
        SelectObject(ownDC_, prevBitmap_);
        if (!manageOwnDC_) {
            DeleteDC(ownDC_);
            ownDC_ = nullptr;
        }
    }
    prevBitmap_ = nullptr;
    return nullptr;
}

void cAlphaDIB::ManageOwnDC(bool bManage) {
    if (!bManage) {
        // Switching management off deletes the DC even while the image is selected, so an HDC
        // obtained earlier from LoadDIBinDC is no longer valid. The image itself stays.
        if (ownDC_ && handle_ && prevBitmap_) SelectObject(ownDC_, prevBitmap_);
        prevBitmap_ = nullptr;
        if (ownDC_) DeleteDC(ownDC_);
        ownDC_ = nullptr;
    } else if (!ownDC_ && handle_) {
        // Without an image no DC is made yet; InitializeDIB makes it later, once the flag below is
        // set.
        ownDC_ = CreateOwnDC();
    }
    manageOwnDC_ = bManage;
}

// ---- Capabilities ---------------------------------------------------------------------------

void cAlphaDIB::isAlphaBlendFriendly(bool Enabled) {
    using namespace CapabilityFlags;
    // Flags 9 become 8 when switched off and 9 again when switched on. Without SystemAlphaBlend,
    // switching on is silently ignored.
    if (!Enabled) capFlags_ &= ~AlphaBlendFriendly;
    else if (capFlags_ & SystemAlphaBlend) capFlags_ |= AlphaBlendFriendly;
}

void cAlphaDIB::isGDIplusEnabled(bool Enabled) {
    using namespace CapabilityFlags;
    // Asking for the current state does not probe again. After a failed probe the flag stays
    // clear, so the next request to enable tries once more.
    if (Enabled == isGDIplusEnabled()) return;
    capFlags_ &= ~GdiplusEnabled;
    if (!Enabled || (capFlags_ & NoGdiplus)) return;
    cGDIPlus::Token probeToken = 0;
    if (cGDIPlus().isGDIplusOk(probeToken, false)) capFlags_ |= GdiplusEnabled;
}

bool cAlphaDIB::isZlibEnabled() const {
    modAlphaImages::ZlibProbe probe;
    // Only the found answer is wanted, so the calling convention test is skipped and the probe's
    // details are dropped.
    return modAlphaImages::ProbeZlib(probe, true);
}

// ---- GDI+ session ---------------------------------------------------------------------------

cAlphaDIB::GdiplusToken cAlphaDIB::CreateGDIplusToken() {
    cGDIPlus::Token token = 0;
    // The caller must keep the returned token and pass it to DestroyGDIplusToken, as gdiToken_ is
    // not set here.
    if (!cGDIPlus().isGDIplusOk(token, true)) return 0;
    return token;
}

bool cAlphaDIB::DestroyGDIplusToken(GdiplusToken& Token) {
    if (Token == 0) return false;
    // The call's outcome is not examined: True says only that a shutdown was requested for a
    // nonzero token.
    cGDIPlus().StartupShutdown(Token, true);
    return true;
}

}  // namespace lantrix
