// Mouse and keyboard on the control, driven through its event handlers: each step states the
// selection and the visible rows (which tell the expansion) that must follow it.
#include "browse/treelist/tree_list_main_window.h"
#include "tests/treelist/tree_test_support.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <map>
#include <string>
#include <vector>

using treetest::BuildTree;
using treetest::Rows;
using treetest::Selection;

namespace {

enum Modifier { kNone = 0, kCtrl = 1, kShift = 2 };

enum class Action { Click, ExpanderClick, DoubleClick, Key, Char };

struct Step {
    Action action;
    const char* target; // row path for mouse actions
    int code;           // key code or character
    int modifiers;
    const char* selection;
    const char* rows;
};

class TreeInput : public ::testing::Test {
protected:
    void SetUp() override {
        tree.AddColumn("Path", 200);
        tree.AddColumn("Size", 80);
        tree.AddRoot("r");
        items = BuildTree(tree, {"apple/a1", "apple/a2", "banana/b1", "cherry", "date"});
        treetest::Settle();
    }

    TreeListMainWindow& main() { return *tree.GetMainWindow(); }

    size_t RowOf(const std::string& path) {
        for (size_t row = 0; row < tree.GetRowCount(); ++row)
            if (treetest::PathOf(tree, tree.GetRowItem(row)) == path)
                return row;
        ADD_FAILURE() << path << " is not a row";
        return 0;
    }

    void Mouse(wxEventType type, const wxPoint& point, int modifiers) {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.SetControlDown(modifiers & kCtrl);
        event.SetShiftDown(modifiers & kShift);
        event.SetEventObject(&main());
        main().GetEventHandler()->ProcessEvent(event);
    }

    // Returns whether the control took the key rather than skipping it.
    bool Key(wxEventType type, int code, int modifiers) {
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.m_uniChar = type == wxEVT_CHAR ? static_cast<wxChar>(code) : wxChar{WXK_NONE};
        event.SetControlDown(modifiers & kCtrl);
        event.SetShiftDown(modifiers & kShift);
        event.SetEventObject(&main());
        return main().GetEventHandler()->ProcessEvent(event);
    }

    void Run(const Step& step) {
        switch (step.action) {
        case Action::Click:
        case Action::DoubleClick: {
            const wxRect row = main().GetRowRect(RowOf(step.target));
            const wxPoint point(120, row.y + row.height / 2); // on the text, off the expander
            Mouse(wxEVT_LEFT_DOWN, point, step.modifiers);
            // GTK reports a double click as a second press followed by the double-click event.
            if (step.action == Action::DoubleClick) {
                Mouse(wxEVT_LEFT_DOWN, point, step.modifiers);
                Mouse(wxEVT_LEFT_DCLICK, point, step.modifiers);
            }
            break;
        }
        case Action::ExpanderClick: {
            const wxRect expander = main().GetExpanderRect(RowOf(step.target));
            Mouse(wxEVT_LEFT_DOWN, expander.GetPosition() + expander.GetSize() / 2, step.modifiers);
            break;
        }
        case Action::Key:
            Key(wxEVT_KEY_DOWN, step.code, step.modifiers);
            break;
        case Action::Char:
            Key(wxEVT_CHAR, step.code, step.modifiers);
            break;
        }
    }

    void RunAll(const std::vector<Step>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            Run(steps[i]);
            EXPECT_EQ(Selection(tree), steps[i].selection) << "selection after step " << i + 1;
            EXPECT_EQ(Rows(tree), steps[i].rows) << "rows after step " << i + 1;
        }
    }

    treetest::Window<TreeListCtrl> window;
    TreeListCtrl& tree = window.tree();
    std::map<std::string, wxTreeItemId> items;
};

constexpr const char* kTop = "apple,banana,cherry,date";
constexpr const char* kAppleOpen = "apple,apple/a1,apple/a2,banana,cherry,date";
constexpr const char* kBothOpen = "apple,apple/a1,apple/a2,banana,banana/b1,cherry,date";

TEST_F(TreeInput, MouseSelectsAndExpands) {
    RunAll({
        {Action::Click, "banana", 0, kNone, "banana", kTop},
        {Action::Click, "date", 0, kCtrl, "banana,date", kTop},
        // Shift extends from the last plain or Ctrl click (date) and replaces the rest.
        {Action::Click, "cherry", 0, kShift, "cherry,date", kTop},
        {Action::Click, "apple", 0, kCtrl | kShift, "apple,banana,cherry,date", kTop},
        {Action::Click, "cherry", 0, kCtrl, "apple,banana,date", kTop},
        {Action::ExpanderClick, "apple", 0, kNone, "apple,banana,date", kAppleOpen},
        {Action::Click, "apple/a2", 0, kNone, "apple/a2", kAppleOpen},
        // Collapsing hides a2, so it is no longer selected.
        {Action::ExpanderClick, "apple", 0, kNone, "", kTop},
        {Action::DoubleClick, "banana", 0, kNone, "banana", "apple,banana,banana/b1,cherry,date"},
        {Action::DoubleClick, "banana", 0, kNone, "banana", kTop},
        // Leaves have no expander to toggle.
        {Action::DoubleClick, "date", 0, kNone, "date", kTop},
    });
}

TEST_F(TreeInput, KeyboardMovesSelectsAndExpands) {
    RunAll({
        {Action::Click, "apple", 0, kNone, "apple", kTop},
        {Action::Key, nullptr, WXK_RIGHT, kNone, "apple", kAppleOpen},
        {Action::Key, nullptr, WXK_RIGHT, kNone, "apple/a1", kAppleOpen},
        {Action::Key, nullptr, WXK_DOWN, kShift, "apple/a1,apple/a2", kAppleOpen},
        {Action::Key, nullptr, WXK_DOWN, kShift, "apple/a1,apple/a2,banana", kAppleOpen},
        {Action::Key, nullptr, WXK_UP, kShift, "apple/a1,apple/a2", kAppleOpen},
        // Ctrl moves the focus without touching the selection; Ctrl+Space toggles.
        {Action::Key, nullptr, WXK_DOWN, kCtrl, "apple/a1,apple/a2", kAppleOpen},
        {Action::Key, nullptr, WXK_DOWN, kCtrl, "apple/a1,apple/a2", kAppleOpen},
        {Action::Key, nullptr, WXK_SPACE, kCtrl, "apple/a1,apple/a2,cherry", kAppleOpen},
        {Action::Key, nullptr, WXK_HOME, kNone, "apple", kAppleOpen},
        {Action::Key, nullptr, WXK_END, kNone, "date", kAppleOpen},
        {Action::Key, nullptr, WXK_PAGEUP, kNone, "apple", kAppleOpen},
        {Action::Key, nullptr, WXK_PAGEDOWN, kShift, "apple,apple/a1,apple/a2,banana,cherry,date",
         kAppleOpen},
        {Action::Click, "apple/a2", 0, kNone, "apple/a2", kAppleOpen},
        // Left on a leaf goes to its parent; Left again collapses it.
        {Action::Key, nullptr, WXK_LEFT, kNone, "apple", kAppleOpen},
        {Action::Key, nullptr, WXK_LEFT, kNone, "apple", kTop},
        {Action::Key, nullptr, 'A', kCtrl, "apple,banana,cherry,date", kTop},
        {Action::Key, nullptr, WXK_DOWN, kNone, "banana", kTop},
        {Action::Char, nullptr, '+', kNone, "banana", "apple,banana,banana/b1,cherry,date"},
        {Action::Char, nullptr, '-', kNone, "banana", kTop},
        {Action::Key, nullptr, WXK_NUMPAD_ADD, kNone, "banana",
         "apple,banana,banana/b1,cherry,date"},
        {Action::Key, nullptr, WXK_NUMPAD_SUBTRACT, kNone, "banana", kTop},
        {Action::Key, nullptr, WXK_HOME, kNone, "apple", kTop},
        {Action::Char, nullptr, '*', kNone, "apple", kAppleOpen},
    });
}

TEST_F(TreeInput, StarExpandsTheWholeBranch) {
    tree.DeleteRoot();
    tree.AddRoot("r");
    BuildTree(tree, {"a/b/c/d", "a/e", "z"});
    RunAll({
        {Action::Click, "a", 0, kNone, "a", "a,z"},
        {Action::Key, nullptr, WXK_NUMPAD_MULTIPLY, kNone, "a", "a,a/b,a/b/c,a/b/c/d,a/e,z"},
        {Action::Key, nullptr, WXK_LEFT, kNone, "a", "a,z"},
        // The branch stays expanded inside: opening a again shows it all.
        {Action::Key, nullptr, WXK_RIGHT, kNone, "a", "a,a/b,a/b/c,a/b/c/d,a/e,z"},
    });
}

TEST_F(TreeInput, TypeAheadFindsTheNextMatchingRow) {
    tree.DeleteRoot();
    tree.AddRoot("r");
    BuildTree(tree, {"Alpha", "beta", "Bravo", "bz", "charlie"});
    constexpr const char* rows = "Alpha,beta,Bravo,bz,charlie";
    RunAll({
        {Action::Click, "Alpha", 0, kNone, "Alpha", rows},
        // Case-insensitive, starting below the focus.
        {Action::Char, nullptr, 'b', kNone, "beta", rows},
        {Action::Char, nullptr, 'r', kNone, "Bravo", rows},
        // Any navigation ends the search; a repeated letter steps through its rows.
        {Action::Key, nullptr, WXK_HOME, kNone, "Alpha", rows},
        {Action::Char, nullptr, 'b', kNone, "beta", rows},
        {Action::Char, nullptr, 'b', kNone, "Bravo", rows},
        {Action::Char, nullptr, 'b', kNone, "bz", rows},
        {Action::Char, nullptr, 'b', kNone, "beta", rows},
        // No match: nothing changes.
        {Action::Char, nullptr, 'q', kNone, "beta", rows},
    });
}

TEST_F(TreeInput, KeysWithoutAFocusAndOnItemsMarkedAsFolders) {
    tree.SetItemHasChildren(items["cherry"]);
    tree.SetItemHasChildren(items["apple/a1"]);
    RunAll({
        // Nothing has the focus yet: Down starts at the first row.
        {Action::Key, nullptr, WXK_DOWN, kNone, "apple", kTop},
        {Action::Click, "cherry", 0, kCtrl, "apple,cherry", kTop},
        // Plain Space selects the focus alone; Ctrl+Shift+A is not Ctrl+A.
        {Action::Key, nullptr, WXK_SPACE, kNone, "cherry", kTop},
        {Action::Key, nullptr, 'A', kCtrl | kShift, "cherry", kTop},
        // Opened without children to show, Right has nowhere to go: the next row is no child.
        {Action::Key, nullptr, WXK_RIGHT, kNone, "cherry", kTop},
        {Action::Key, nullptr, WXK_RIGHT, kNone, "cherry", kTop},
        {Action::Key, nullptr, WXK_HOME, kNone, "apple", kTop},
        {Action::Key, nullptr, WXK_RIGHT, kNone, "apple", kAppleOpen},
        {Action::Key, nullptr, WXK_RIGHT, kNone, "apple/a1", kAppleOpen},
        // Left on a closed item goes to the parent, even when the item could be opened.
        {Action::Key, nullptr, WXK_LEFT, kNone, "apple", kAppleOpen},
    });
}

TEST_F(TreeInput, SpaceDuringTypeAheadIsLeftForTheText) {
    Run({Action::Click, "banana", 0, kNone, nullptr, nullptr});
    EXPECT_TRUE(Key(wxEVT_KEY_DOWN, WXK_SPACE, kNone));
    Key(wxEVT_CHAR, 'c', kNone);
    ASSERT_EQ(Selection(tree), "cherry");
    EXPECT_FALSE(Key(wxEVT_KEY_DOWN, WXK_SPACE, kNone));
}

TEST_F(TreeInput, HandlersCanVetoExpandingAndTakeOverActivation) {
    std::vector<std::string> seen;
    tree.Bind(wxEVT_TREE_ITEM_EXPANDING, [&](wxTreeEvent& event) {
        seen.push_back("expanding " + treetest::PathOf(tree, event.GetItem()));
        if (event.GetItem() == items["banana"])
            event.Veto();
    });
    tree.Bind(wxEVT_TREE_ITEM_ACTIVATED, [&](wxTreeEvent& event) {
        seen.push_back("activated " + treetest::PathOf(tree, event.GetItem()));
    });
    tree.Bind(wxEVT_TREE_SEL_CHANGED, [&](wxTreeEvent& event) {
        seen.push_back("selected " + treetest::PathOf(tree, event.GetItem()));
    });
    RunAll({
        {Action::ExpanderClick, "banana", 0, kNone, "", kTop},
        {Action::ExpanderClick, "apple", 0, kNone, "", kAppleOpen},
        // A handled activation replaces the toggle: apple stays open.
        {Action::DoubleClick, "apple", 0, kNone, "apple", kAppleOpen},
        {Action::Key, nullptr, WXK_RETURN, kNone, "apple", kAppleOpen},
        {Action::Key, nullptr, WXK_NUMPAD_ENTER, kNone, "apple", kAppleOpen},
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"expanding banana", "expanding apple",
                                              "selected apple", "selected apple", "activated apple",
                                              "activated apple", "activated apple"}));
}

// The same paths through the display server, as a user's input arrives: the toolkit must hand
// arrows, Ctrl+A and letters to the control rather than use them for its own focus moves.
TEST_F(TreeInput, RealInputFromTheDisplayReachesTheControl) {
    wxUIActionSimulator input;
    auto pointAt = [&](const wxRect& rect) {
        return main().ClientToScreen(rect.GetPosition() + rect.GetSize() / 2);
    };
    input.MouseMove(pointAt(main().GetExpanderRect(RowOf("apple"))));
    treetest::Settle();
    input.MouseClick();
    ASSERT_TRUE(treetest::SettleUntil([&] { return Rows(tree) == kAppleOpen; }))
        << "the expander click did not arrive";
    const wxRect a1 = main().GetRowRect(RowOf("apple/a1"));
    input.MouseMove(main().ClientToScreen(wxPoint(120, a1.y + a1.height / 2)));
    treetest::Settle();
    input.MouseClick();
    EXPECT_TRUE(treetest::SettleUntil([&] { return Selection(tree) == "apple/a1"; }));
    input.Char(WXK_DOWN, wxMOD_SHIFT);
    EXPECT_TRUE(treetest::SettleUntil([&] { return Selection(tree) == "apple/a1,apple/a2"; }));
    input.Char('a', wxMOD_CONTROL);
    EXPECT_TRUE(treetest::SettleUntil([&] { return Selection(tree) == kAppleOpen; }));
    input.Char('d');
    EXPECT_TRUE(treetest::SettleUntil([&] { return Selection(tree) == "date"; }));
    input.Char(WXK_LEFT);
    input.Char(WXK_HOME);
    input.Char(WXK_LEFT);
    EXPECT_TRUE(treetest::SettleUntil([&] { return Rows(tree) == kTop; }));
    EXPECT_EQ(Selection(tree), "apple");
}

TEST_F(TreeInput, SingleSelectionStyleKeepsOneItem) {
    treetest::Window<TreeListCtrl> single(wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT);
    single.tree().AddRoot("r");
    auto it = BuildTree(single.tree(), {"a", "b"});
    single.tree().SelectItem(it["a"]);
    single.tree().SelectItem(it["b"]);
    single.tree().SelectAll();
    EXPECT_EQ(Selection(single.tree()), "b");
}

TEST_F(TreeInput, ScrollingFollowsTheFocusAndTheWheel) {
    tree.DeleteRoot();
    const wxTreeItemId root = tree.AddRoot("r");
    for (int i = 0; i < 500; ++i)
        tree.AppendItem(root, wxString::Format("row %03d", i));
    // Appends defer the scrollbar update to the next idle time; it must still come.
    EXPECT_TRUE(treetest::SettleUntil([&] { return main().GetScrollRange(wxVERTICAL) == 500; }));
    const size_t page = static_cast<size_t>(main().GetClientSize().y / main().GetRowHeight());
    ASSERT_GT(page, 2u);
    Key(wxEVT_KEY_DOWN, WXK_END, kNone);
    EXPECT_EQ(main().GetFirstRow(), 500 - page);
    EXPECT_EQ(tree.GetFirstVisibleItem(), tree.GetRowItem(500 - page));
    Key(wxEVT_KEY_DOWN, WXK_HOME, kNone);
    EXPECT_EQ(main().GetFirstRow(), 0u);

    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -2 * 120;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    main().GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(main().GetFirstRow(), 6u);
    wheel.m_wheelRotation = 60; // half a notch up: kept for later
    main().GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(main().GetFirstRow(), 6u);
    main().GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(main().GetFirstRow(), 3u);

    // Wider columns than the window scroll sideways, and never past the last column.
    tree.SetColumnWidth(0, 2000);
    wheel.m_wheelAxis = wxMOUSE_WHEEL_HORIZONTAL;
    wheel.m_wheelRotation = 100 * 120;
    main().GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(main().GetScrollX(), 2080 - main().GetClientSize().x);
}

} // namespace
