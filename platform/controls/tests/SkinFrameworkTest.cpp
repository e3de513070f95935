// The skin framework stand-in takes the host's calls by dispatch id and keeps what it was given.
#include <gtest/gtest.h>

#include "platform/controls/SkinFramework.h"

namespace platform {
namespace {

TEST(SkinFramework, TakesTheCallsOfAHostByDispatchId) {
    const Ref<SkinFramework> skin = makeObject<SkinFramework>();
    IDispatch& late = *skin;
    callMethod(late, SkinFramework::DispId::LoadSkin, {std::string("/nowhere/Default.msstyles"), std::string()});
    letProperty(late, SkinFramework::DispId::ApplyOptions, std::int32_t{7});
    callMethod(late, SkinFramework::DispId::AddWindowClass, {std::string("TreeView20WndClass")});
    callMethod(late, SkinFramework::DispId::ApplyWindow, {std::int32_t{42}});

    EXPECT_EQ(skin->skinPath(), "/nowhere/Default.msstyles");
    EXPECT_EQ(getProperty(late, SkinFramework::DispId::ApplyOptions).toLong(), 7);
    EXPECT_EQ(skin->windowClasses(), std::vector<std::string>{"TreeView20WndClass"});
    EXPECT_EQ(skin->windows(), std::vector<std::int32_t>{42});
}

}  // namespace
}  // namespace platform
