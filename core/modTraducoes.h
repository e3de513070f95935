// The translation module: texts looked up in the language file of the chosen language, with a
// built-in text as fallback.
//
// The language file is "<program>-<code>.ini" in the program's folder ("Lantrix-EN.ini"); its
// sections are form or module names and its keys control or form names with a property
// ("frmErro.Caption") or short message keys. A missing file, a missing key and an empty value
// all give the built-in text. The language code is read once at start-up by readLanguageCode
// into gstrLingua, which every caller passes to CarregarLingua.
//
// The texts the program translates, with their sections and built-in texts, are the constants in
// namespace `textos` below; callers use them so a text and its key are written in one place.
#pragma once

#include <string>
#include <string_view>

namespace lantrix {

// The language code in use ("PT" until the main window reads the settings).
extern std::string gstrLingua;

// Section "Lingua" of the settings file: key "ACT" holds an index n and key "L" followed by n
// (as read) the code; an empty result gives "PT". A missing "ACT" looks up the key "L" alone.
std::string readLanguageCode();

// As GetSetting, on the language file "<file>-<language>.ini" of the program's folder.
std::string GetSettingsLingua(std::string_view language, std::string_view file, std::string_view section,
                              std::string_view key, std::string_view defaultValue);

// The translation of `key` in `section` of the program's language file for `language`, or
// `builtInText` when the translation is empty or missing. Lets pending window messages run once
// before it returns. A failure is reported as "modTraducoes.CarregarLingua" and gives an empty
// text, except inside an error report, where it gives the built-in text without reporting.
std::string CarregarLingua(std::string_view key, std::string_view section, std::string_view builtInText,
                           std::string_view language);

// One translated text of the program.
struct TextoTraduzido {
    std::string_view section;
    std::string_view key;
    std::string_view builtInText;
};

inline std::string CarregarLingua(const TextoTraduzido& text, std::string_view language) {
    return CarregarLingua(text.key, text.section, text.builtInText, language);
}

namespace textos {
// Command bars of the main window.
inline constexpr TextoTraduzido BarConf{"MASK_frmMain", "BarConf", ""};
inline constexpr TextoTraduzido BarClose{"MASK_frmMain", "BarClose", "Exit"};
// Labels of the error report's detail text.
inline constexpr TextoTraduzido L1{"modMain", "L1", "Lantrix...: "};
inline constexpr TextoTraduzido L2{"modMain", "L2", "Fonte.....: "};
inline constexpr TextoTraduzido L3{"modMain", "L3", "Número....: "};
inline constexpr TextoTraduzido L4{"modMain", "L4", "Descrição.: "};
inline constexpr TextoTraduzido Lx{"modMain", "Lx", "Data......: "};
// The error dialog.
inline constexpr TextoTraduzido frmErroCaption{"frmErro", "frmErro.Caption", "Erro"};
inline constexpr TextoTraduzido LabelErroCaption{"frmErro", "LabelErro.Caption", "Este programa executou um erro:"};
inline constexpr TextoTraduzido cmdContinuarCaption{"frmErro", "cmdContinuar.Caption", "Continuar"};
inline constexpr TextoTraduzido cmdEncerrarCaption{"frmErro", "cmdEncerrar.Caption", "Encerrar"};
inline constexpr TextoTraduzido cmdDetalheCaption{"frmErro", "cmdDetalhe.Caption", "Detalhes >>>"};
inline constexpr TextoTraduzido cmdDetalhe2Caption{"frmErro", "cmdDetalhe2.Caption", "<<< Esconder"};
// The device search dialog's message when the network is unreachable: the search and the
// connection by address use the same key with differently written built-in texts.
inline constexpr TextoTraduzido NetWorkInacSearch{"frmMain", "NetWorkInac", "Network error"};
inline constexpr TextoTraduzido NetWorkInacConnect{"frmMain", "NetWorkInac", "Network Error"};
}  // namespace textos

}  // namespace lantrix
