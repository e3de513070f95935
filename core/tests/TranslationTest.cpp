// The language code and the translation lookup with its built-in texts.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/modTraducoes.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"

namespace lantrix {
namespace {

struct LanguageCodeCase {
    const char* name;
    const char* settingsText;  // nullptr: no settings file
    const char* expected;
};

class LanguageCode : public testing::ProgramFolderTest, public ::testing::WithParamInterface<LanguageCodeCase> {};

TEST_P(LanguageCode, ComesFromTheIndexedKey) {
    const LanguageCodeCase& c = GetParam();
    if (c.settingsText != nullptr) writeSettingsFile(c.settingsText);
    EXPECT_EQ(readLanguageCode(), c.expected);
}

// ACT gives a number that is appended to the letter L: with ACT=2 the code is the value of L2,
// here EN. Without ACT the number is empty and the key is L itself, so L1 is not consulted. A
// missing or empty code ends in PT.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageCode,
    ::testing::Values(
        LanguageCodeCase{"NoSettingsFileGivesPT", nullptr, "PT"},
        LanguageCodeCase{"IndexNamesTheCode", "[Lingua]\nACT=2\nL1=PT\nL2=EN\n", "EN"},
        LanguageCodeCase{"MissingIndexLooksUpKeyLAlone", "[Lingua]\nL=FR\nL1=EN\n", "FR"},
        LanguageCodeCase{"IndexWithoutCodeGivesPT", "[Lingua]\nACT=3\nL1=EN\n", "PT"},
        LanguageCodeCase{"EmptyCodeGivesPT", "[Lingua]\nACT=1\nL1=\n", "PT"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LookupCase {
    const char* name;
    const char* languageFile;  // written as "Lantrix-EN.ini"; nullptr: none
    const char* language;
    TextoTraduzido text;
    const char* expected;
};

class Translation : public testing::ProgramFolderTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(Translation, GivesTheTranslationOrTheBuiltInText) {
    const LookupCase& c = GetParam();
    // The file carries the code EN whatever language the case asks for, so the DE case finds no
    // file of its own and must get the built-in text.
    if (c.languageFile != nullptr) platform::testing::writeFile(folder.file("Lantrix-EN.ini"), c.languageFile);
    EXPECT_EQ(CarregarLingua(c.text, c.language), c.expected);
    // Falling back to the built-in text counts as normal and reports no error.
    EXPECT_TRUE(recorder.reports.empty());
}

// Quotes around a value are taken off and the blank inside them is kept. The byte \xe8 is è in the
// ANSI file and comes back as two UTF-8 bytes. An empty value counts as no translation, so "L1="
// gives the built-in text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Translation,
    ::testing::Values(
        LookupCase{"Translated", "[modMain]\nL3=Number....:\n", "EN", textos::L3, "Number....:"},
        LookupCase{"QuotedTranslationKeepsItsBlank", "[modMain]\nL3=\"Number....: \"\n", "EN", textos::L3,
                   "Number....: "},
        LookupCase{"TranslationInAnsiComesBackAsUtf8", "[frmErro]\nfrmErro.Caption=Erreur syst\xe8me\n", "EN",
                   textos::frmErroCaption, "Erreur système"},
        LookupCase{"EmptyTranslationGivesBuiltIn", "[modMain]\nL1=\n", "EN", textos::L1, "Lantrix...: "},
        LookupCase{"MissingKeyGivesBuiltInWithItsBlank", "[modMain]\nL2=Source: \n", "EN", textos::L1, "Lantrix...: "},
        LookupCase{"MissingSectionGivesBuiltIn", "[modMain]\nL1=x\n", "EN", textos::BarClose, "Exit"},
        LookupCase{"LanguageWhoseFileIsMissing", "[modMain]\nL4=Description: \n", "DE", textos::L4, "Descrição.: "},
        LookupCase{"NoLanguageFileAtAll", nullptr, "PT", textos::cmdDetalheCaption, "Detalhes >>>"},
        LookupCase{"EmptyBuiltInStaysEmpty", nullptr, "PT", textos::BarConf, ""},
        LookupCase{"SearchAndConnectShareTheKey", "[frmMain]\nNetWorkInac=Sem rede\n", "EN",
                   textos::NetWorkInacConnect, "Sem rede"}),
    [](const auto& info) { return std::string(info.param.name); });

class LanguageFile : public testing::ProgramFolderTest {};

TEST_F(LanguageFile, IsNamedAfterTheProgramAndTheCode) {
    platform::testing::writeFile(folder.file("Lantrix-EN.ini"), "[MASK_frmMain]\nBarClose=Quit\n");
    // Same language, section and key under another program name: its value must not be picked up.
    platform::testing::writeFile(folder.file("Other-EN.ini"), "[MASK_frmMain]\nBarClose=Wrong\n");
    EXPECT_EQ(GetSettingsLingua("EN", "Lantrix", "MASK_frmMain", "BarClose", ""), "Quit");
    // For a key that the file lacks, the last argument comes back.
    EXPECT_EQ(GetSettingsLingua("EN", "Lantrix", "MASK_frmMain", "BarConf", "none"), "none");
    EXPECT_EQ(CarregarLingua("BarClose", "MASK_frmMain", "Exit", "EN"), "Quit");
}

// Callers that translate several texts in a row let timers and window messages run between them.
TEST_F(LanguageFile, LookupLetsPendingMessagesRun) {
    int handled = 0;
    platform::HiddenWindow window([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_USER) ++handled;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    });
    // Posted, not sent, so the message waits in the queue. The test runs no loop of its own, so
    // handled can reach 1 only if the lookup pumps.
    PostMessageW(window.hwnd(), WM_USER, 0, 0);
    EXPECT_EQ(CarregarLingua(textos::BarClose, "PT"), "Exit");
    EXPECT_EQ(handled, 1);
}

// A failure while the lookup yields is reported and gives an empty text, except while an error
// report is being built: then the lookup gives its built-in text and reports nothing more.
TEST_F(LanguageFile, FailureIsReportedOnceAndNeverFromInsideAReport) {
    // Makes a WM_USER fail inside the window procedure; a posted one is dispatched by the lookup,
    // which is where the error surfaces.
    platform::HiddenWindow window([](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_USER) platform::raiseError(platform::vberr::InvalidProcedureCall);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    });
    std::vector<std::string> labelsSeenInReports;
    // Setting a null reporter serves to get hold of the fixture's recording one, which the
    // reporter below calls first.
    const ErrorReporter recording = setErrorReporter(nullptr);
    setErrorReporter([&](const std::string& operation, const std::string& extraText) {
        recording(operation, extraText);
        // Queues a second failing message while the first error is still being reported, so the
        // lookup in the next line has it waiting.
        PostMessageW(window.hwnd(), WM_USER, 0, 0);
        labelsSeenInReports.push_back(CarregarLingua(textos::L1, "PT"));
    });

    PostMessageW(window.hwnd(), WM_USER, 0, 0);
    EXPECT_EQ(CarregarLingua(textos::BarClose, "PT"), "");
    // A second report here would mean that the lookup within the report had reported as well,
    // which could go on without end.
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].operation, "modTraducoes.CarregarLingua");
    EXPECT_EQ(recorder.reports[0].extraText, "");
    EXPECT_EQ(recorder.reports[0].number, platform::vberr::InvalidProcedureCall);
    EXPECT_EQ(labelsSeenInReports, std::vector<std::string>{"Lantrix...: "});
    // The reporter above refers to local variables, so it must not outlive the test.
    setErrorReporter(recording);
}

}  // namespace
}  // namespace lantrix
