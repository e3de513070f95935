// Locales for tests, built in code so no system locale has to be generated. Put one in force
// with platform::ScopedLocale.
#pragma once

#include "platform/runtime/Locale.h"

namespace platform::testing {

// A workstation that writes 1.234,5 and 14/03/2011 17:05:09 (Portugal, Germany and most of
// Europe look like this).
inline Locale commaLocale() {
    Locale l;
    l.decimalSeparator = ",";
    l.groupSeparator = ".";
    l.shortDateFormat = "dd/MM/yyyy";
    l.timeFormat = "HH:mm:ss";
    return l;
}

// A workstation that writes 1,234.5 and 3/14/2011 5:05:09 PM.
inline Locale usLocale() {
    Locale l;
    l.shortDateFormat = "M/d/yyyy";
    l.timeFormat = "h:mm:ss tt";
    return l;
}

}  // namespace platform::testing
