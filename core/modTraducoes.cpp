// Language files and the translation lookup (see modTraducoes.h).
#include "core/modTraducoes.h"

#include "core/ErrorReport.h"
#include "core/modINI.h"
#include "platform/runtime/App.h"
#include "platform/win/MessageLoop.h"

namespace lantrix {

std::string gstrLingua = "PT";

std::string readLanguageCode() {
    const std::string program = platform::App::EXEName();
    const std::string index = GetSetting(program, "Lingua", "ACT", "");
    std::string code = GetSetting(program, "Lingua", "L" + index, "");
    return code.empty() ? "PT" : code;
}

std::string GetSettingsLingua(std::string_view language, std::string_view file, std::string_view section,
                              std::string_view key, std::string_view defaultValue) {
    try {
        std::string baseName(file);
        baseName += '-';
        baseName += language;
        return readProfileText(iniFilePath(baseName), section, key, defaultValue);
    } catch (...) {
        return {};
    }
}

std::string CarregarLingua(std::string_view key, std::string_view section, std::string_view builtInText,
                           std::string_view language) {
    try {
        // The lookup asks for an empty default and falls back here, so a missing key gives the
        // built-in text exactly: the profile function would cut the trailing blank of labels
        // such as "Lantrix...: " from a default it hands back.
        std::string text = GetSettingsLingua(language, platform::App::EXEName(), section, key, "");
        if (text.empty()) text = builtInText;
        DoEvents();
        return text;
    } catch (...) {
        if (isReportingError()) return std::string(builtInText);
        ReportarErro("modTraducoes.CarregarLingua", "");
        return {};
    }
}

}  // namespace lantrix
