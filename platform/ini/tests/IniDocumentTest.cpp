// Edits of a document that the tables of section and key names must follow: where a new key goes
// after the keys around it were removed, sections of the same name, keys given twice, and copies
// edited on their own.
#include "platform/ini/IniDocument.h"

#include <gtest/gtest.h>

#include <functional>

using platform::IniDocument;

namespace {

// Text goes in through parse, edit changes it, and serialize must give after. The before texts end
// their lines with LF and the after texts with CR LF, because serialize writes CR LF whatever it
// was given.
struct EditCase {
    const char* name;
    const char* before;
    std::function<void(IniDocument&)> edit;
    const char* after;
};

TEST(IniDocument, EditsLandWhereTheRulesPutThem) {
    const EditCase cases[] = {
        {"a new key goes before the blank lines that end its section", "[A]\nk1=1\n\n\n[B]\nx=1\n",
         [](IniDocument& d) { d.setValue("A", "k2", "2"); }, "[A]\r\nk1=1\r\nk2=2\r\n\r\n\r\n[B]\r\nx=1\r\n"},
        {"after the last key was removed, blank lines before it end the section",
         "[A]\nk1=1\n\nk2=2\n\n[B]\nx=1\n",
         [](IniDocument& d) {
             // k3 lands right after k2, ahead of the blank line. With k2 and k3 both gone, k1 is
             // followed by two blank lines, so k4 must go directly after k1. An insertion point
             // still remembered from k2 or k3 would put it below a blank line.
             d.setValue("A", "k3", "3");
             d.deleteKey("A", "k2");
             d.deleteKey("A", "k3");
             d.setValue("A", "k4", "4");
         },
         "[A]\r\nk1=1\r\nk4=4\r\n\r\n\r\n[B]\r\nx=1\r\n"},
        {"a section of nothing but its header", "[A]\n[B]\n",
         [](IniDocument& d) {
             // The lower-case names must find the headers [A] and [B], which keep their spelling.
             // The line added to the first section moves the second one down, so the next call has
             // to find it at its new place.
             d.setValue("a", "k", "1");
             d.setValue("b", "k", "2");
         },
         "[A]\r\nk=1\r\n[B]\r\nk=2\r\n"},
        {"a key given twice: the first counts, deleting removes both", "[A]\nk=1\nK=2\nj=3\n",
         [](IniDocument& d) {
             // Only the first line changes, to k=9, while K=2 stays behind it. Had the delete
             // removed just one of them, the next lookup would find the other. The key set last is
             // new again, so it goes after j.
             d.setValue("A", "k", "9");
             EXPECT_EQ(d.value("A", "k"), "9");
             d.deleteKey("A", "K");
             EXPECT_FALSE(d.value("A", "k").has_value());
             d.setValue("A", "k", "5");
         },
         "[A]\r\nj=3\r\nk=5\r\n"},
        {"every section of the name goes; a new one is added at the end", "[A]\nk=1\n[B]\nx=1\n[a]\nk=2\n",
         [](IniDocument& d) {
             // One call removes both [A] and [a], which leaves the second call nothing to find.
             // The name can then be used again: it makes a new section after [B], and y must still
             // go into [B], not to the end of the document.
             EXPECT_TRUE(d.deleteSection("A"));
             EXPECT_FALSE(d.deleteSection("A"));
             d.setValue("A", "k", "3");
             d.setValue("B", "y", "2");
         },
         "[B]\r\nx=1\r\ny=2\r\n[A]\r\nk=3\r\n"},
        {"only the first of two sections of the name is edited", "[A]\nk=1\n[A]\nk=2\nj=1\n",
         [](IniDocument& d) {
             // The first [A] has no j, so one is added there even though the second [A] holds j=1.
             // Likewise k=2 in the second section survives the delete.
             d.setValue("A", "j", "0");
             d.deleteKey("A", "k");
             EXPECT_FALSE(d.value("A", "k").has_value()) << "the second section is not looked into";
         },
         "[A]\r\nj=0\r\n[A]\r\nk=2\r\nj=1\r\n"},
        {"lines before the first section are no keys", "k=1\n[A]\n",
         [](IniDocument& d) {
             // An empty section name does not reach the lines above the first header, so k=1 stays
             // in the output untouched.
             EXPECT_FALSE(d.deleteKey("", "k"));
             d.setValue("A", "k", "2");
         },
         "k=1\r\n[A]\r\nk=2\r\n"},
    };
    for (const auto& c : cases) {
        IniDocument doc = IniDocument::parse(c.before);
        c.edit(doc);
        EXPECT_EQ(doc.serialize(), c.after) << c.name;
        // Reading the output and writing it again must change nothing more, so a file does not
        // drift from one save to the next.
        EXPECT_EQ(IniDocument::parse(doc.serialize()).serialize(), c.after) << c.name << " (read again)";
    }
}

TEST(IniDocument, ACopyIsEditedOnItsOwn) {
    const IniDocument original = IniDocument::parse("[A]\nk=1\n\n[B]\nx=1\n");
    IniDocument copy = original;
    copy.setValue("A", "k", "2");
    copy.setValue("A", "j", "3");
    // The blank line before [B] belongs to the end of [A], so it stays when [B] goes.
    copy.deleteSection("B");
    IniDocument assigned;
    // Assignment onto an existing document is tried as well as copy construction; the edit that
    // follows must show in neither copy nor original.
    assigned = copy;
    assigned.deleteKey("A", "j");
    EXPECT_EQ(original.serialize(), "[A]\r\nk=1\r\n\r\n[B]\r\nx=1\r\n");
    EXPECT_EQ(copy.serialize(), "[A]\r\nk=2\r\nj=3\r\n\r\n");
    EXPECT_EQ(assigned.serialize(), "[A]\r\nk=2\r\n\r\n");
    // The lookup tables must still fit the lines after a move: B was deleted earlier, so the key
    // needs a new section, placed after the blank line that ends [A].
    IniDocument moved = std::move(assigned);
    moved.setValue("B", "x", "4");
    EXPECT_EQ(moved.serialize(), "[A]\r\nk=2\r\n\r\n[B]\r\nx=4\r\n");
}

// The folded form keys tables of names: two names share it exactly when they compare equal.
TEST(IniDocument, FoldedNamesAreTheSameExactlyWhenTheNamesCompareEqual) {
    // Adding 0x20 turns \xC7 into its small letter \xE7, but the same step from \xD7 to \xF7 joins
    // two signs that are no letters. \x9F pairs with \xFF, so no single offset works for the whole
    // range.
    const struct {
        const char* name;
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"ASCII letter case", "SNMPport", "snmpPORT", true},
        {"spaces and tabs around", " \tDEF\t ", "def", true},
        {"Latin-1 letters", "Sec\xC7\xC3O", "sec\xE7\xE3o", true},
        {"letters of 0x80-0x9F", "\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", true},
        {"the multiplication sign is no letter", "\xD7", "\xF7", false},
        {"a space inside counts", "D 1", "D1", false},
        {"an accent counts", "descricao", "descri\xE7\xE3o", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::profileNamesEqual(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(platform::foldedProfileName(c.a) == platform::foldedProfileName(c.b), c.equal) << c.name;
    }
}

}  // namespace
