// The item operations a caller relies on, on a real shown window: what AddRoot, AppendItem,
// SetItemText, the cookie iteration, SortChildren, DeleteRoot, GetSelections and GetItemParent
// give back, by tree shape.
#include "browse/treelist/tree_list_header_window.h"
#include "browse/treelist/tree_list_main_window.h"
#include "tests/treelist/tree_test_support.h"

#include <gtest/gtest.h>
#include <wx/scrolbar.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using treetest::BuildTree;
using treetest::Children;
using treetest::Rows;
using treetest::Selection;

namespace {

// Folders before files, then by text: the ordering a file browser derives from the control.
class FolderFirstTree : public TreeListCtrl {
public:
    using TreeListCtrl::TreeListCtrl;

    // Records every pair it is asked about, then orders by kind: an item with children sorts
    // before one without, and only two items of the same kind fall through to the base comparison.
    int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override {
        // Kept before any early return, so the log holds each comparison SortChildren asked for,
        // including those decided by kind alone.
        compared.emplace_back(a, b);
        const bool folderA = ItemHasChildren(a);
        const bool folderB = ItemHasChildren(b);
        // Kind decides alone: a folder named "z" still sorts before a file named "a".
        if (folderA != folderB)
            return folderA ? -1 : 1;
        return TreeListCtrl::OnCompareItems(a, b);
    }

    // Pairs in the order they were compared; tests clear it before a sort so that only that sort's
    // comparisons are checked.
    std::vector<std::pair<wxTreeItemId, wxTreeItemId>> compared;
};

// Each test gets a fresh shown window holding a FolderFirstTree; the tests below expect its root
// to be hidden and several items to be selectable.
class TreeOperations : public ::testing::Test {
protected:
    treetest::Window<FolderFirstTree> window;
    // Declared after window because members initialize in declaration order, so the window exists
    // before this reference is taken from it.
    FolderFirstTree& tree = window.tree();
};

TEST_F(TreeOperations, ColumnsKeepTheirSettingsAndFollowTheHeader) {
    tree.AddColumn("Path", 300);
    tree.AddColumn("Compressed", 100);
    tree.SetColumnAlignment(1, wxALIGN_RIGHT);
    tree.SetColumnAlignment(7, wxALIGN_RIGHT); // no such column: ignored
    // The out-of-range alignment call added no column: still two.
    EXPECT_EQ(tree.GetColumnCount(), 2);
    EXPECT_EQ(tree.GetColumnText(1), "Compressed");
    EXPECT_EQ(tree.GetColumnWidth(0), 300);
    EXPECT_EQ(tree.GetColumnAlignment(0), wxALIGN_LEFT);
    EXPECT_EQ(tree.GetColumnAlignment(1), wxALIGN_RIGHT);
    // The header window keeps each column's settings; a column added with only a title and width
    // is shown, not editable and resizeable.
    const TreeListColumnInfo& info = tree.GetHeaderWindow()->GetColumnInfo(0);
    EXPECT_FALSE(info.IsHidden());
    EXPECT_FALSE(info.IsEditable());
    EXPECT_TRUE(info.IsResizeable());

    // Dragging a border in the header resizes the column; the items follow (the sideways
    // scroll range is the total width).
    wxHeaderCtrlEvent drag(wxEVT_HEADER_RESIZING, tree.GetHeaderWindow()->GetId());
    // The resize event goes straight to the header's handler, the same path a drag of column 0's
    // border takes, with 900 as the new width.
    drag.SetColumn(0);
    drag.SetWidth(900);
    tree.GetHeaderWindow()->GetEventHandler()->ProcessEvent(drag);
    EXPECT_EQ(tree.GetColumnWidth(0), 900);
    // The sideways range is the sum of the column widths: 900 + 100 = 1000.
    EXPECT_EQ(tree.GetMainWindow()->GetScrollRange(wxHORIZONTAL), 1000);
}

TEST_F(TreeOperations, HiddenRootIsExpandedAndItsChildrenAreTheTopRows) {
    const wxTreeItemId root = tree.AddRoot("Zip Archive");
    // BuildTree makes b, then b/x under it, then a; nothing is sorted.
    BuildTree(tree, {"b/x", "a"});
    EXPECT_EQ(tree.GetRootItem(), root);
    EXPECT_EQ(tree.GetItemText(root), "Zip Archive");
    EXPECT_TRUE(tree.IsExpanded(root));
    // Rows keep insertion order, and b/x stays hidden because b has not been expanded.
    EXPECT_EQ(Rows(tree), "b,a");
    // The root is expanded but is not a row itself.
    EXPECT_FALSE(tree.IsVisible(root));
    // The hidden root cannot be collapsed: its children would have nowhere to show.
    tree.Collapse(root);
    EXPECT_EQ(Rows(tree), "b,a");
}

TEST_F(TreeOperations, ShownRootIsTheFirstRowAndStartsCollapsed) {
    // Without wxTR_HIDE_ROOT the root becomes the first row and starts collapsed, so its children
    // are not rows yet.
    treetest::Window<TreeListCtrl> plain(wxTR_HAS_BUTTONS | wxTR_MULTIPLE);
    TreeListCtrl& shown = plain.tree();
    const wxTreeItemId root = shown.AddRoot("top");
    BuildTree(shown, {"a", "b"});
    EXPECT_EQ(shown.GetRowCount(), 1u);
    EXPECT_EQ(shown.GetRowItem(0), root);
    shown.Expand(root);
    // The root row is the empty first entry, followed by its children once it is expanded.
    EXPECT_EQ(Rows(shown), ",a,b");
}

TEST_F(TreeOperations, AppendKeepsOrderAndTextsImagesPerColumn) {
    tree.AddColumn("Path", 300);
    tree.AddColumn("Size", 100);
    const wxTreeItemId root = tree.AddRoot("r");
    const wxTreeItemId first = tree.AppendItem(root, "zeta", 1);
    const wxTreeItemId second = tree.AppendItem(root, "alpha", 0);
    const wxTreeItemId third = tree.AppendItem(root, wxString::FromUTF8("\xC3\xA9t\xC3\xA9"));
    // Column 3 is written although only two columns exist; the text is still kept for that column.
    tree.SetItemText(second, 3, "r3");
    tree.SetItemText(second, 1, "12K");
    tree.SetItemText(first, 2, "stays");
    // Rewriting column 0 after other columns were set must leave those columns as they were.
    tree.SetItemText(second, 0, "alpha2");

    // Children come back in append order, and the non-ASCII text returns as the same UTF-8 bytes.
    EXPECT_EQ(Children(tree, root), "zeta,alpha2,\xC3\xA9t\xC3\xA9");
    struct Cell {
        wxTreeItemId item;
        int column;
        const char* text;
    };
    // Columns never written read as empty, whether inside the column count (2), past it but never
    // set, or far past it (7).
    for (const Cell& cell : std::vector<Cell>{{second, 0, "alpha2"},
                                              {second, 1, "12K"},
                                              {second, 2, ""},
                                              {second, 3, "r3"},
                                              {second, 7, ""},
                                              {first, 0, "zeta"},
                                              {first, 1, ""},
                                              {first, 2, "stays"}})
        EXPECT_EQ(tree.GetItemText(cell.item, cell.column), cell.text)
            << "column " << cell.column << " of " << tree.GetItemText(cell.item);
    EXPECT_EQ(tree.GetItemImage(first), 1);
    EXPECT_EQ(tree.GetItemImage(second), 0);
    // An item appended without an image reports -1, as does the never-set selected image and the
    // root.
    EXPECT_EQ(tree.GetItemImage(third), -1);
    EXPECT_EQ(tree.GetItemSelectedImage(first), -1);
    EXPECT_EQ(tree.GetItemImage(root), -1);
}

// An item appended with all its texts at once is the same as one appended and then filled
// column by column: texts, image, no selected image, order and comparisons.
TEST_F(TreeOperations, AppendingAllTextsAtOnceEqualsFillingColumnByColumn) {
    const wxTreeItemId root = tree.AddRoot("r");
    const std::vector<std::vector<std::string>> rows = {
        {"name", "12K", "40K", "70"}, {"", "1", "2", "-100"},        {"\xC3\xA9t\xC3\xA9"},
        {"folder", "", "", ""},       {std::string(300, 'x'), "3G"},
    };
    std::vector<wxTreeItemId> atOnce;
    std::vector<wxTreeItemId> byColumn;
    for (const std::vector<std::string>& row : rows) {
        // AppendItemUtf8 takes a pointer and a count of views; the views borrow from row, which
        // outlives the call.
        std::vector<std::string_view> texts(row.begin(), row.end());
        atOnce.push_back(tree.AppendItemUtf8(root, texts.data(), texts.size(), 1));
        // The twin gets the same image and only the columns the row has, so both items share which
        // columns are empty.
        const wxTreeItemId item = tree.AppendItem(root, wxString::FromUTF8(row[0]), 1);
        for (size_t column = 1; column < row.size(); ++column)
            tree.SetItemText(item, static_cast<int>(column), wxString::FromUTF8(row[column]));
        byColumn.push_back(item);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Five columns are checked for every row, so columns beyond a short row's texts must read
        // as empty on both items.
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(tree.GetItemText(atOnce[i], column), tree.GetItemText(byColumn[i], column))
                << "row " << i << " column " << column;
        EXPECT_EQ(tree.GetItemImage(atOnce[i]), 1);
        EXPECT_EQ(tree.GetItemSelectedImage(atOnce[i]), -1);
        // Equal texts compare as 0, so items built either way sort interchangeably.
        EXPECT_EQ(tree.CompareItemText(atOnce[i], byColumn[i]), 0);
        EXPECT_EQ(tree.GetItemParent(atOnce[i]), root);
    }
}

TEST_F(TreeOperations, ItemHasChildrenFollowsTheShape) {
    const wxTreeItemId root = tree.AddRoot("r");
    // Hidden root: counts as having children even while the tree is empty.
    EXPECT_TRUE(tree.ItemHasChildren(root));
    // Paths create their missing parents: dir and dir/inner come from "dir/inner/file"; emptydir
    // gets no children, so it is a leaf.
    auto items = BuildTree(tree, {"leaf", "dir/inner/file", "emptydir"});
    struct Case {
        const char* path;
        bool hasChildren;
        size_t direct;
        size_t all;
    };
    // direct counts children only, all counts every descendant: dir has inner directly and inner
    // plus file in total.
    for (const Case& c : std::vector<Case>{{"leaf", false, 0, 0},
                                           {"dir", true, 1, 2},
                                           {"dir/inner", true, 1, 1},
                                           {"dir/inner/file", false, 0, 0},
                                           {"emptydir", false, 0, 0}}) {
        EXPECT_EQ(tree.ItemHasChildren(items[c.path]), c.hasChildren) << c.path;
        EXPECT_EQ(tree.GetChildrenCount(items[c.path], false), c.direct) << c.path;
        EXPECT_EQ(tree.GetChildrenCount(items[c.path]), c.all) << c.path;
    }
    // Every item below the root counts: leaf, dir, dir/inner, dir/inner/file and emptydir make 5.
    EXPECT_EQ(tree.GetChildrenCount(root), 5u);

    // A file that gains a child turns into a folder.
    tree.AppendItem(items["leaf"], "child");
    EXPECT_TRUE(tree.ItemHasChildren(items["leaf"]));

    // Without the hidden-root style an empty root has no children.
    treetest::Window<TreeListCtrl> plain(wxTR_HAS_BUTTONS);
    EXPECT_FALSE(plain.tree().ItemHasChildren(plain.tree().AddRoot("r")));
}

TEST_F(TreeOperations, SortChildrenUsesTheOverrideAndOnlyDirectChildren) {
    const wxTreeItemId root = tree.AddRoot("r");
    // Root children in insertion order are b.txt, Zeta, a.txt, alpha, B; Zeta and alpha have
    // children, so they are the folders.
    auto items =
        BuildTree(tree, {"b.txt", "Zeta/2.txt", "Zeta/1.txt", "a.txt", "alpha/y", "alpha/x", "B"});
    // Clears comparisons made during setup so only this sort's pairs are checked.
    tree.compared.clear();
    tree.SortChildren(root);
    // Folders first (Zeta before alpha, since upper case sorts before lower case), then files B,
    // a.txt, b.txt by the same rule.
    EXPECT_EQ(Children(tree, root), "Zeta,alpha,B,a.txt,b.txt");
    // Grandchildren stay in insertion order until their own parent is sorted.
    EXPECT_EQ(Children(tree, items["Zeta"]), "2.txt,1.txt");
    EXPECT_EQ(Children(tree, items["alpha"]), "y,x");
    ASSERT_FALSE(tree.compared.empty());
    // Every compared item is a direct child of root, showing the sort did not descend into Zeta or
    // alpha.
    for (const auto& [a, b] : tree.compared) {
        EXPECT_EQ(tree.GetItemParent(a), root);
        EXPECT_EQ(tree.GetItemParent(b), root);
    }
    // The visible rows follow the new order.
    EXPECT_EQ(Rows(tree), "Zeta,alpha,B,a.txt,b.txt");

    tree.SortChildren(items["Zeta"]);
    // Sorting Zeta's own children now orders 1.txt before 2.txt.
    EXPECT_EQ(Children(tree, items["Zeta"]), "1.txt,2.txt");

    // One child or none: nothing to compare.
    tree.compared.clear();
    // Neither b.txt at this point nor the item appended under it has children, so no comparison is
    // made.
    tree.SortChildren(items["b.txt"]);
    tree.SortChildren(tree.AppendItem(items["b.txt"], "only"));
    EXPECT_TRUE(tree.compared.empty());
}

TEST_F(TreeOperations, SortIsStableForEqualItems) {
    const wxTreeItemId root = tree.AddRoot("r");
    std::vector<wxTreeItemId> same;
    for (int i = 0; i < 50; ++i)
        same.push_back(tree.AppendItem(root, i % 2 ? "b" : "a"));
    tree.SortChildren(root);
    wxTreeItemIdValue cookie;
    std::vector<wxTreeItemId> sorted;
    for (wxTreeItemId c = tree.GetFirstChild(root, cookie); c.IsOk();
         c = tree.GetNextChild(root, cookie))
        sorted.push_back(c);
    std::vector<wxTreeItemId> expected;
    // Expected order: the 25 "a" items at indices 0, 2, ..., 48 in append order, then the "b"
    // items at 1, 3, ..., 49, which only a stable sort gives.
    for (int parity : {0, 1})
        for (int i = parity; i < 50; i += 2)
            expected.push_back(same[static_cast<size_t>(i)]);
    EXPECT_EQ(sorted, expected);
}

TEST_F(TreeOperations, CookiesIterateIndependently) {
    const wxTreeItemId root = tree.AddRoot("r");
    auto items = BuildTree(tree, {"a/1", "a/2", "b/3", "b/4", "b/5"});
    // Separate cookies let the inner loop over each folder run without disturbing the outer loop
    // over root's children.
    wxTreeItemIdValue outer, inner;
    std::string seen;
    for (wxTreeItemId p = tree.GetFirstChild(root, outer); p.IsOk();
         p = tree.GetNextChild(root, outer))
        for (wxTreeItemId c = tree.GetFirstChild(p, inner); c.IsOk();
             c = tree.GetNextChild(p, inner))
            seen += tree.GetItemText(c).utf8_string();
    // Texts of the grandchildren in tree order: a's 1 and 2, then b's 3, 4 and 5.
    EXPECT_EQ(seen, "12345");
    wxTreeItemIdValue cookie;
    // A leaf and an empty id both give no first child.
    EXPECT_FALSE(tree.GetFirstChild(items["a/1"], cookie).IsOk());
    EXPECT_FALSE(tree.GetFirstChild(wxTreeItemId(), cookie).IsOk());
}

TEST_F(TreeOperations, DeleteRootEmptiesTheTreeAndRetiresOldIds) {
    tree.DeleteRoot(); // an empty tree: nothing happens
    EXPECT_FALSE(tree.GetRootItem().IsOk());
    EXPECT_EQ(tree.GetRowCount(), 0u);

    tree.AddRoot("r");
    auto items = BuildTree(tree, {"a/b/c", "d"});
    // A selection is made first so the test can check that deleting the root drops it.
    tree.SelectItem(items["d"]);
    tree.DeleteRoot();
    EXPECT_FALSE(tree.GetRootItem().IsOk());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRowCount(), 0u);
    EXPECT_EQ(Selection(tree), "");

    // Ids from the old tree name nothing in the new one, even where numbers repeat.
    const wxTreeItemId root = tree.AddRoot("again");
    tree.AppendItem(root, "new");
    // Ids from the deleted tree read as no item even if the new tree reuses their numbers.
    EXPECT_EQ(tree.GetItemText(items["a"]), "");
    EXPECT_FALSE(tree.GetItemParent(items["a"]).IsOk());
    EXPECT_FALSE(tree.IsSelected(items["d"]));
    // Appending under a stale id creates nothing.
    EXPECT_FALSE(tree.AppendItem(items["a"], "orphan").IsOk());
    EXPECT_EQ(Rows(tree), "new");

    // A second AddRoot replaces the tree as a whole.
    tree.AddRoot("third");
    // AddRoot without DeleteRoot drops the old tree: only the new root is counted.
    EXPECT_EQ(tree.GetCount(), 1u);
    // The hidden root is not a row and has no children yet, so there are no rows.
    EXPECT_EQ(tree.GetRowCount(), 0u);
    // The previous root's id is now stale and reads as empty.
    EXPECT_EQ(tree.GetItemText(root), "");
}

// Every call given an id of no item, or of an item of a replaced tree whose number a new item now
// has, answers as for no item and changes nothing.
TEST_F(TreeOperations, IdsOfNoItemAreIgnoredEverywhere) {
    // The first tree is replaced by the second AddRoot, so its ids become stale while new items
    // may take the same numbers.
    tree.AddRoot("old");
    const auto old = BuildTree(tree, {"a/x", "b"});
    tree.AddRoot("r");
    auto items = BuildTree(tree, {"c/y", "d"});
    tree.SelectItem(items["d"]);
    // A text set on a live item, to show that SetItemText on no item never overwrites it.
    tree.SetItemText(items["c"], 1, "kept");
    // Item data that reports its own destruction, so the test sees that data handed to an id of no
    // item is deleted at once rather than kept.
    struct Dropped : wxTreeItemData {
        explicit Dropped(bool& deleted) : deleted(deleted) {}
        ~Dropped() override { deleted = true; }
        bool& deleted;
    };
    // One empty id and three stale ones from the replaced tree.
    for (const wxTreeItemId& none : {wxTreeItemId(), old.at("a"), old.at("a/x"), old.at("b")}) {
        const std::string which = none.IsOk() ? "stale id" : "empty id";
        EXPECT_EQ(tree.GetItemText(none, 1), "") << which;
        EXPECT_EQ(tree.GetItemImage(none), -1) << which;
        EXPECT_EQ(tree.GetItemSelectedImage(none), -1) << which;
        EXPECT_EQ(tree.GetItemData(none), nullptr) << which;
        EXPECT_FALSE(tree.ItemHasChildren(none)) << which;
        EXPECT_FALSE(tree.GetItemParent(none).IsOk()) << which;
        EXPECT_EQ(tree.GetChildrenCount(none), 0u) << which;
        wxTreeItemIdValue cookie;
        EXPECT_FALSE(tree.GetFirstChild(none, cookie).IsOk()) << which;
        EXPECT_FALSE(tree.IsSelected(none)) << which;
        EXPECT_FALSE(tree.IsExpanded(none)) << which;
        EXPECT_FALSE(tree.IsVisible(none)) << which;
        // No item orders before every item.
        EXPECT_EQ(tree.CompareItemText(none, items["c"]), -1) << which;
        EXPECT_EQ(tree.CompareItemText(items["c"], none), 1) << which;
        // Two ids of no item compare equal.
        EXPECT_EQ(tree.CompareItemText(none, wxTreeItemId()), 0) << which;

        bool deleted = false;
        tree.SetItemData(none, new Dropped(deleted));
        EXPECT_TRUE(deleted) << which;
        const std::string_view texts[] = {"new"};
        EXPECT_FALSE(tree.AppendItem(none, "new").IsOk()) << which;
        EXPECT_FALSE(tree.AppendItemUtf8(none, texts, 1, 0).IsOk()) << which;
        tree.SetItemText(none, 1, "changed");
        tree.SetItemImage(none, 3);
        tree.SetItemHasChildren(none);
        tree.SortChildren(none);
        tree.SelectItem(none);
        tree.SetFocusedItem(none);
        tree.Expand(none);
        tree.Toggle(none);
        tree.EnsureVisible(none);
        tree.Collapse(none);
    }
    // The root plus c, c/y and d make 4: nothing was appended.
    EXPECT_EQ(tree.GetCount(), 4u);
    // c stays collapsed: Expand, Toggle and EnsureVisible on no item opened nothing.
    EXPECT_EQ(Rows(tree), "c,d");
    EXPECT_EQ(Selection(tree), "d");
    // The focus is still on d, where selecting it put it.
    EXPECT_EQ(tree.GetFocusedItem(), items["d"]);
    for (const auto& [path, item] : items) {
        EXPECT_EQ(tree.GetItemText(item, 1), path == "c" ? "kept" : "") << path;
        EXPECT_EQ(tree.GetItemImage(item), -1) << path;
        // Only c has a child; SetItemHasChildren on no item marked nothing else.
        EXPECT_EQ(tree.ItemHasChildren(item), path == "c") << path;
    }
}

TEST_F(TreeOperations, SelectionsComeInTreeOrder) {
    const wxTreeItemId root = tree.AddRoot("r");
    EXPECT_EQ(Selection(tree), "");
    auto items = BuildTree(tree, {"a/x", "a/y", "b", "c/z"});
    // Selected in reverse tree order; GetSelections still reports them in tree order.
    for (const char* path : {"c/z", "b", "a/y", "a"})
        tree.SelectItem(items[path]);
    EXPECT_EQ(Selection(tree), "a,a/y,b,c/z");

    // Passing false unselects the item and leaves the others selected.
    tree.SelectItem(items["b"], false);
    EXPECT_EQ(Selection(tree), "a,a/y,c/z");

    // The hidden root is listed only when it is itself selected, and then first.
    tree.SelectItem(root);
    EXPECT_EQ(Selection(tree), "<root>,a,a/y,c/z");

    tree.UnselectAll();
    EXPECT_EQ(Selection(tree), "");
    // GetSelections empties the array it is given before filling it, so the stale entry is dropped
    // and the count is 0.
    wxArrayTreeItemIds stale;
    stale.Add(items["a"]);
    EXPECT_EQ(tree.GetSelections(stale), 0u);
    EXPECT_TRUE(stale.IsEmpty());
}

TEST_F(TreeOperations, SelectAllTakesTheVisibleRows) {
    tree.AddRoot("r");
    auto items = BuildTree(tree, {"a/x", "b/y", "c"});
    // Only b is opened; a stays collapsed, so a/x is no row and is not selected.
    tree.Expand(items["b"]);
    tree.SelectAll();
    EXPECT_EQ(Selection(tree), "a,b,b/y,c");
}

TEST_F(TreeOperations, ParentsLeadToTheRoot) {
    const wxTreeItemId root = tree.AddRoot("r");
    auto items = BuildTree(tree, {"a/b/c"});
    EXPECT_EQ(tree.GetItemParent(items["a/b/c"]), items["a/b"]);
    EXPECT_EQ(tree.GetItemParent(items["a/b"]), items["a"]);
    EXPECT_EQ(tree.GetItemParent(items["a"]), root);
    // The root has no parent.
    EXPECT_FALSE(tree.GetItemParent(root).IsOk());
}

TEST_F(TreeOperations, ExpandCollapseSpliceOnlyTheirBranch) {
    tree.AddRoot("r");
    auto items = BuildTree(tree, {"a/x/deep", "a/y", "b/z", "c"});
    tree.Expand(items["a/x"]); // not a row yet: only remembered
    EXPECT_EQ(Rows(tree), "a,b,c");
    tree.Expand(items["a"]);
    // a/x was remembered as expanded, so opening a shows a/x/deep as well.
    EXPECT_EQ(Rows(tree), "a,a/x,a/x/deep,a/y,b,c");
    tree.Expand(items["b"]);
    // Collapsing a hides its whole branch but keeps a/x's expanded state.
    tree.Collapse(items["a"]);
    EXPECT_EQ(Rows(tree), "a,b,b/z,c");
    EXPECT_TRUE(tree.IsExpanded(items["a/x"]));
    // EnsureVisible opens every ancestor of the item, bringing back a's branch with b's still
    // open.
    tree.EnsureVisible(items["a/x/deep"]);
    EXPECT_EQ(Rows(tree), "a,a/x,a/x/deep,a/y,b,b/z,c");
    // Expanding a leaf does nothing.
    tree.Expand(items["c"]);
    EXPECT_FALSE(tree.IsExpanded(items["c"]));
}

TEST_F(TreeOperations, CollapsingUnselectsHiddenDescendants) {
    tree.AddRoot("r");
    auto items = BuildTree(tree, {"a/x", "a/y", "b"});
    tree.Expand(items["a"]);
    tree.SelectItem(items["b"]);
    tree.SelectItem(items["a/x"]);
    // Selecting an item moves the focus to it.
    ASSERT_EQ(tree.GetFocusedItem(), items["a/x"]);
    tree.Collapse(items["a"]);
    EXPECT_EQ(Selection(tree), "b");
    // The focus cannot stay on a hidden row: it moves up to the collapsed item.
    EXPECT_EQ(tree.GetFocusedItem(), items["a"]);
}

TEST_F(TreeOperations, FrozenTreeDoesNoDrawingUntilThaw) {
    tree.AddColumn("Path", 300);
    const wxTreeItemId root = tree.AddRoot("r");
    // Lets paints from creating the window happen before counting starts.
    treetest::Settle();
    // Shared with the handler, which outlives this test until the frame is really deleted.
    auto paints = std::make_shared<int>(0);
    tree.GetMainWindow()->Bind(wxEVT_PAINT, [paints](wxPaintEvent& event) {
        ++*paints;
        // Skip lets the control's own painting still run after the count.
        event.Skip();
    });
    // The range with no items, kept to show that the appends below do not change it while frozen.
    const int emptyRange = tree.GetMainWindow()->GetScrollRange(wxVERTICAL);
    tree.Freeze();
    for (int i = 0; i < 1000; ++i) {
        const wxTreeItemId item = tree.AppendItem(root, wxString::Format("item %04d", i));
        tree.SetItemText(item, 1, "1K");
    }
    // Appends, text changes and the sort all happen while frozen.
    tree.SortChildren(root);
    treetest::Settle();
    EXPECT_EQ(*paints, 0);
    // While frozen, neither a paint nor a scrollbar update takes place.
    EXPECT_EQ(tree.GetMainWindow()->GetScrollRange(wxVERTICAL), emptyRange);

    tree.Thaw();
    // Runs the event loop until the thaw's deferred paint arrives.
    EXPECT_TRUE(treetest::SettleUntil([&] { return *paints > 0; }));
    // After the thaw the vertical range covers all 1000 rows.
    EXPECT_EQ(tree.GetMainWindow()->GetScrollRange(wxVERTICAL), 1000);
    EXPECT_EQ(tree.GetRowCount(), 1000u);
}

} // namespace
