// The error log entry, byte for byte, and the report that writes it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "CoreTestSupport.h"
#include "core/ErrorLog.h"
#include "core/ErrorReporter.h"
#include "core/FormEstaActivo.h"
#include "core/frmErro.h"
#include "core/modTraducoes.h"
#include "platform/base/Clock.h"
#include "platform/runtime/tests/TestLocales.h"

namespace lantrix {
namespace {

using platform::testing::readFile;
using platform::testing::writeFile;

// Tests the writing of the log alone, without a failure or a dialog: the texts are passed in
// ready-made and the file is read back from the test's own folder.
class ErrorLogFile : public testing::ProgramFolderTest {
protected:
    std::string logFile() const { return folder.file("Errors.log"); }
};

TEST_F(ErrorLogFile, EntryIsWrittenByteForByte) {
    // The caller passes each line with its label. The function adds the heading with the date in
    // parentheses, the indent of eight blanks, the CR LF line ends and the empty line that closes
    // an entry.
    ASSERT_TRUE(SaveSettingError(kEntradaDeErro, "14/03/2011 17:05:09", "Lantrix: ", "Font: frmMain.Form_Load",
                                 "Number: 13", "Description: Type mismatch"));
    EXPECT_EQ(readFile(logFile()),
              "ERROR   (14/03/2011 17:05:09)\r\n"
              "        Lantrix: \r\n"
              "        Font: frmMain.Form_Load\r\n"
              "        Number: 13\r\n"
              "        Description: Type mismatch\r\n"
              "\r\n");
}

TEST_F(ErrorLogFile, EntriesAreAppendedAfterWhatIsThere) {
    // The file starts with some text, so an open that emptied it would show.
    writeFile(logFile(), "earlier entries\r\n");
    ASSERT_TRUE(SaveSettingError(kEntradaDeErro, "d1", "Lantrix: a", "Font: b", "Number: 1", "Description: c"));
    ASSERT_TRUE(SaveSettingError(kEntradaDeErro, "d2", "Lantrix: ", "Font: e", "Number: 2", "Description: f"));
    // errorLogEntry can serve as the expected text here because the test above has fixed the
    // layout byte by byte.
    EXPECT_EQ(readFile(logFile()), "earlier entries\r\n" + errorLogEntry("d1", "Lantrix: a", "Font: b", "Number: 1",
                                                                         "Description: c") +
                                       errorLogEntry("d2", "Lantrix: ", "Font: e", "Number: 2", "Description: f"));
}

TEST_F(ErrorLogFile, TextIsWrittenInTheAnsiCodePage) {
    // The text is UTF-8 in the program and one byte a letter in the file: "ã" becomes E3 and "é"
    // becomes E9.
    ASSERT_TRUE(SaveSettingError(kEntradaDeErro, "d", "Lantrix: ", "Font: x", "Number: 5", "Description: não é"));
    EXPECT_NE(readFile(logFile()).find("Description: n\xe3o \xe9\r\n"), std::string::npos);
}

TEST_F(ErrorLogFile, UnwritableLogIsIgnored) {
    // A folder in the place of the file: the open fails, nothing is thrown.
    ASSERT_EQ(::mkdir(logFile().c_str(), 0755), 0);
    // SaveSettingError tells of the failure by its result, while GravarLogDeErro swallows it, so a
    // log that can't be written does not raise a second error while the first is being reported.
    EXPECT_FALSE(SaveSettingError(kEntradaDeErro, "d", "Lantrix: ", "Font: x", "Number: 5", "Description: y"));
    EXPECT_NO_THROW(GravarLogDeErro(kEntradaDeErro, "d", "Lantrix: ", "Font: x", "Number: 5", "Description: y"));
}

TEST(ReportDate, IsTheShortDateAndTheTimeOfTheLocale) {
    // A date is a number of days with the time as a fraction of a day, so the two parts can simply
    // be added.
    const platform::OleDate when = platform::DateSerial(2011, 3, 14) + platform::TimeSerial(17, 5, 9);
    {
        // The inner block ends this locale before the next one is set. The same moment is day
        // first with a 24-hour time here, and month first with "PM" and no leading zeros below.
        platform::ScopedLocale locale(platform::testing::commaLocale());
        EXPECT_EQ(dataHoraDoRelatorio(when), "14/03/2011 17:05:09");
    }
    platform::ScopedLocale locale(platform::testing::usLocale());
    EXPECT_EQ(dataHoraDoRelatorio(when), "3/14/2011 5:05:09 PM");
}

// Tests the whole report, from the failure to the log entry and the detail text. fail() reports a
// raised error and hands back the same data as a RelatorioDeErro, from which the tests build the
// entry they expect. As in the dialog's tests, the language and the open dialog are global and are
// put back by the destructor.
class ErrorReport : public testing::ProgramFolderTest {
protected:
    ErrorReport() { gstrLingua = "EN"; }
    ~ErrorReport() override {
        // A report opens the dialog: close it, so the next test opens its own in its language.
        if (FormEstaActivo("frmErro")) formularioErro().Unload();
        gstrLingua = "PT";
    }

    // Reports a failure with this number and description as a failing procedure does.
    RelatorioDeErro fail(std::int32_t number, const std::string& description, const std::string& operation) {
        try {
            platform::raiseError(number, "test", description);
        } catch (...) {
            // Both calls read the failure being handled, so they belong inside the catch block.
            // The returned date equals the logged one only because the time comes from the virtual
            // clock and does not run on between them.
            ReportarErroComLogEDialogo(operation, "");
            return capturarErro(operation, "", platform::Now());
        }
    }

    platform::VirtualClock clock;
    std::string logFile() const { return folder.file("Errors.log"); }
};

TEST_F(ErrorReport, DetailTextHasFiveLabelledLines) {
    // The fields are operation, extra text, number, description and date, but the text puts the
    // extra text first. The dots pad the labels to one width, and the last line has no line end.
    const RelatorioDeErro report{"frmMain.Form_Load", "extra", 13, "Type mismatch", "14/03/2011 17:05:09"};
    EXPECT_EQ(textoDetalhe(report),
              "Lantrix...: extra\r\n"
              "Fonte.....: frmMain.Form_Load\r\n"
              "Número....: 13\r\n"
              "Descrição.: Type mismatch\r\n"
              "Data......: 14/03/2011 17:05:09");
}

TEST_F(ErrorReport, TranslatedLabelGoesToTheDialogAndNotToTheLog) {
    // Only L3 is translated, so the other labels keep their built-in texts.
    writeFile(folder.file("Lantrix-EN.ini"), "[modMain]\nL3=\"Number....: \"\n");
    const RelatorioDeErro report{"m.p", "", 6, "Overflow", "d"};
    EXPECT_NE(textoDetalhe(report).find("\r\nNumber....: 6\r\n"), std::string::npos);
    gravarRelatorioNoLog(report);
    EXPECT_EQ(readFile(logFile()), errorLogEntry("d", "Lantrix: ", "Font: m.p", "Number: 6", "Description: Overflow"));
}

TEST_F(ErrorReport, TwoReportsGiveTwoEntriesWithTheFailuresBeingHandled) {
    // The first failure is over when the second is raised, so each entry has to carry its own
    // number and description.
    const RelatorioDeErro first = fail(13, "Type mismatch", "frmMain.Form_Load");
    const RelatorioDeErro second = fail(9, "Subscript out of range", "modMain.FormEstaActivo");
    EXPECT_EQ(readFile(logFile()),
              errorLogEntry(first.dateTime, "Lantrix: ", "Font: frmMain.Form_Load", "Number: 13",
                            "Description: Type mismatch") +
                  errorLogEntry(second.dateTime, "Lantrix: ", "Font: modMain.FormEstaActivo", "Number: 9",
                                "Description: Subscript out of range"));
}

TEST_F(ErrorReport, OutsideAFailureTheNumberIsZero) {
    // Called with no failure being handled: the entry is still written, with 0 and an empty
    // description, and the extra text follows "Lantrix: ".
    ReportarErroComLogEDialogo("m.p", "note");
    EXPECT_NE(readFile(logFile()).find("        Lantrix: note\r\n        Font: m.p\r\n        Number: 0\r\n"
                                       "        Description: \r\n\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace lantrix
