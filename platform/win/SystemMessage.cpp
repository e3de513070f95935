// The system message table (see SystemMessage.h).
#include "platform/win/SystemMessage.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "platform/thread/LastError.h"

namespace {

// The texts of the error numbers this layer leaves for GetLastError().
constexpr std::pair<DWORD, std::string_view> kMessages[] = {
    {0, "The operation completed successfully.\r\n"},
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough memory resources are available to process this command.\r\n"},
    {13, "The data is invalid.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {122, "The data area passed to a system call is too small.\r\n"},
    {126, "The specified module could not be found.\r\n"},
    {127, "The specified procedure could not be found.\r\n"},
    {193, "%1 is not a valid Win32 application.\r\n"},
    {298, "Too many posts were made to a semaphore.\r\n"},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2.\r\n"},
    {1400, "Invalid window handle.\r\n"},
    {1407, "Cannot find window class.\r\n"},
    {1408, "Invalid window; it belongs to other thread.\r\n"},
    {1410, "Class already exists.\r\n"},
    {1411, "Class does not exist.\r\n"},
    {1412, "Class still has open windows.\r\n"},
    {1413, "Invalid index.\r\n"},
    {1460, "This operation returned because the timeout period expired.\r\n"},
    {1813, "The specified resource type cannot be found in the image file.\r\n"},
    {1814, "The specified resource name cannot be found in the image file.\r\n"},
};

}  // namespace

// Scans the table for `messageId`, copies the match and returns its length without the NUL. Number
// 5 gives "Access is denied." plus CR LF, so 19 is returned and 20 bytes are written. Each path
// that returns 0 sets the last error first; success leaves it alone.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD /*languageId*/, char* buffer,
                     DWORD size, void* arguments) {
    // The flags must match exactly: an extra bit is refused just like a missing one. Checking
    // `buffer` here keeps a null pointer from reaching the copy below.
    if (flags != (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS) || source != nullptr ||
        arguments != nullptr || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The numbers in the table are unique, so the first match settles the call and the order of
    // entries does not matter.
    for (const auto& [id, text] : kMessages) {
        if (id != messageId) continue;
        // The 1 is for the NUL, which `text.size()` leaves out: a 19-character text is refused at
        // size 19 and fits at 20. Nothing is copied before this test, so a refused buffer stays
        // unchanged.
        if (text.size() + 1 > size) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
        return static_cast<DWORD>(text.size());
    }
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
}
