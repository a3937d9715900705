// The headless rich-edit model: its lines and the scroll-caret request.

#include "vcl/RichEdit.h"

#include <gtest/gtest.h>

namespace {

TEST(RichEdit, LinesAreOwnedAndAssignedByCopy) {
    vcl::TComponent form(nullptr);
    auto* edit = new vcl::TRichEdit(&form);
    edit->Lines()->Add("one");
    vcl::TStringList other;
    other.Add("a");
    other.Add("b");
    // The property carries an object as an integer, so the pointer is first converted to TObject*,
    // the type the reader expects.
    vcl::SetOrdProp(edit, "Lines",
                    reinterpret_cast<std::intptr_t>(static_cast<vcl::TObject*>(&other)));
    // Added after the assignment, so it must not show up in the edit: the count stays 2.
    other.Add("c");
    ASSERT_EQ(edit->Lines()->Count(), 2);
    EXPECT_EQ(edit->Lines()->Strings(1), "b");
    EXPECT_EQ(vcl::GetOrdProp(edit, "Lines"),
              reinterpret_cast<std::intptr_t>(static_cast<vcl::TObject*>(edit->Lines())));
    EXPECT_EQ(std::string(edit->ClassType()->UnitName), "ComCtrls");
}

TEST(RichEdit, ScrollCaretIsTheOnlyMessageItActsOn) {
    vcl::TRichEdit edit(nullptr);
    EXPECT_EQ(edit.Perform(vcl::EM_SCROLLCARET, 0, 0), 0);
    // Both messages return 0, so only the request count tells them apart.
    EXPECT_EQ(edit.Perform(0x0400 + 7, 1, 2), 0);
    EXPECT_EQ(edit.ScrollCaretRequests(), 1);
}

} // namespace
