// SPDX-License-Identifier: MIT
#include <memory>

#include <gtest/gtest.h>

#include <wx/object.h>

#include "app/ui/TransparentStaticText.h"
#include "app/ui/wxImagePanel.h"

namespace
{
// The two controls are known to the toolkit's class registry by name.
TEST(Controls, TransparentStaticTextIsCreatableByName)
{
    // The lookup is by string, so renaming the class without its registered name following would
    // give null here.
    const wxClassInfo* info = wxClassInfo::FindClass("TransparentStaticText");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxStaticText)));
    // CreateObject uses the default constructor, so no parent is needed, and the caller owns the
    // object.
    std::unique_ptr<wxObject> made(info->CreateObject());
    EXPECT_NE(wxDynamicCast(made.get(), TransparentStaticText), nullptr);
}

TEST(Controls, ImagePanelIsRegisteredButNotCreatable)
{
    const wxClassInfo* info = wxClassInfo::FindClass("wxImagePanel");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxPanel)));
    // Not dynamic means that the class info holds no constructor function for CreateObject to
    // call.
    EXPECT_FALSE(info->IsDynamic());
}
} // namespace
