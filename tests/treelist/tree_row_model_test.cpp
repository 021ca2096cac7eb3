// The row model on its own, without a window: which items are rows after expanding, collapsing,
// appending, sorting and replacing the tree, where each item's row is, and that splicing a branch
// gives the same rows as building them afresh.
#include "browse/treelist/tree_row_model.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Index = TreeRowModel::Index;
constexpr size_t kNoRow = TreeRowModel::kNoRow;

// A store built from slash-separated paths, one item per component, with items named by path.
struct Tree {
    explicit Tree(const std::vector<std::string>& paths) {
        items[""] = store.AddRoot();
        for (const std::string& path : paths)
            Add(path);
    }

    Index Add(const std::string& path) {
        const auto found = items.find(path);
        if (found != items.end())
            return found->second;
        const size_t slash = path.rfind('/');
        const Index parent = Add(slash == std::string::npos ? "" : path.substr(0, slash));
        const Index item = store.Append(parent);
        store.SetText(item, 0, wxString::FromUTF8(path.substr(slash + 1)));
        names[item] = path;
        return items[path] = item;
    }

    // The rows as paths, comma-separated; the root shows as "<root>".
    std::string Rows(TreeRowModel& model) {
        std::string result;
        for (Index item : model.Items())
            result += (result.empty() ? "" : ",") + (item == store.Root() ? "<root>" : names[item]);
        return result;
    }

    // Every item's RowOf agrees with its place in Items(), and items that are not rows have none.
    void ExpectRowOfMatchesRows(TreeRowModel& model) {
        std::vector<size_t> expected(store.Size(), kNoRow);
        for (size_t row = 0; row < model.Count(); ++row)
            expected[model.ItemAt(row)] = row;
        for (Index item = 0; item < store.Size(); ++item)
            EXPECT_EQ(model.RowOf(item), expected[item]) << "item " << names[item];
    }

    TreeItemStore store;
    std::map<std::string, Index> items;
    std::map<Index, std::string> names;
};

constexpr const char* kPaths[] = {"a/x/deep", "a/y", "b/z", "c"};

enum class Op { Expand, Collapse, ExpandAll };

struct Step {
    Op op;
    const char* path;
    bool rowsChange;
    const char* rows;
};

struct ExpansionCase {
    const char* name;
    bool hidesRoot;
    std::vector<Step> steps;
};

TEST(TreeRowModel, ExpansionSplicesTheSameRowsAsARebuild) {
    const std::vector<ExpansionCase> cases = {
        {"hidden root",
         true,
         {
             // Not a row yet: only remembered for when a is opened.
             {Op::Expand, "a/x", false, "a,b,c"},
             {Op::Expand, "a", true, "a,a/x,a/x/deep,a/y,b,c"},
             {Op::Expand, "b", true, "a,a/x,a/x/deep,a/y,b,b/z,c"},
             {Op::Collapse, "a", true, "a,b,b/z,c"},
             {Op::Collapse, "a/x", false, "a,b,b/z,c"},
             {Op::Expand, "a", true, "a,a/x,a/y,b,b/z,c"},
             // A leaf's branch is empty either way.
             {Op::Expand, "c", true, "a,a/x,a/y,b,b/z,c"},
             {Op::Collapse, "b", true, "a,a/x,a/y,b,c"},
             {Op::ExpandAll, "a", true, "a,a/x,a/x/deep,a/y,b,c"},
             // The hidden root's children stay rows whatever its flag says.
             {Op::Collapse, "", true, "a,a/x,a/x/deep,a/y,b,c"},
             {Op::ExpandAll, "", true, "a,a/x,a/x/deep,a/y,b,b/z,c"},
         }},
        {"shown root",
         false,
         {
             {Op::Expand, "a", false, "<root>"},
             {Op::Expand, "", true, "<root>,a,a/x,a/y,b,c"},
             {Op::Collapse, "", true, "<root>"},
             {Op::ExpandAll, "b", false, "<root>"},
             {Op::Expand, "", true, "<root>,a,a/x,a/y,b,b/z,c"},
             {Op::ExpandAll, "", true, "<root>,a,a/x,a/x/deep,a/y,b,b/z,c"},
             {Op::Collapse, "a/x", true, "<root>,a,a/x,a/y,b,b/z,c"},
         }},
    };
    for (const ExpansionCase& c : cases) {
        Tree tree(std::vector<std::string>(std::begin(kPaths), std::end(kPaths)));
        TreeRowModel model(tree.store, c.hidesRoot);
        ASSERT_EQ(tree.Rows(model), c.hidesRoot ? "a,b,c" : "<root>") << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const Index item = tree.items[step.path];
            bool changed = false;
            if (step.op == Op::ExpandAll)
                changed = model.ExpandAll(item);
            else
                changed = model.SetExpanded(item, step.op == Op::Expand);
            const std::string where = std::string(c.name) + ", step " + std::to_string(i + 1);
            EXPECT_EQ(changed, step.rowsChange) << where;
            EXPECT_EQ(tree.Rows(model), step.rows) << where;
            TreeRowModel rebuilt(tree.store, c.hidesRoot);
            EXPECT_EQ(model.Items(), rebuilt.Items()) << where;
            tree.ExpectRowOfMatchesRows(model);
        }
    }
}

TEST(TreeRowModel, ExpandAllOpensEveryItemThatShowsAnExpander) {
    Tree tree({"a/b/c", "a/d", "e"});
    tree.store.SetHasChildrenMark(tree.items["a/d"], true); // filled on demand
    TreeRowModel model(tree.store, true);
    EXPECT_TRUE(model.ExpandAll(tree.items["a"]));
    EXPECT_EQ(tree.Rows(model), "a,a/b,a/b/c,a/d,e");
    for (const char* path : {"a", "a/b", "a/d"})
        EXPECT_TRUE(tree.store.IsExpanded(tree.items[path])) << path;
    for (const char* path : {"a/b/c", "e"})
        EXPECT_FALSE(tree.store.IsExpanded(tree.items[path])) << path;

    // From the hidden root, over rows gone stale by an append.
    tree.Add("e/f");
    tree.Add("g/h");
    ASSERT_TRUE(model.ChildrenChanged(tree.store.Root()));
    EXPECT_TRUE(model.ExpandAll(tree.store.Root()));
    EXPECT_EQ(tree.Rows(model), "a,a/b,a/b/c,a/d,e,e/f,g,g/h");
}

TEST(TreeRowModel, AppendedChildrenMakeRowsStaleOnlyWhereTheyShow) {
    struct Case {
        const char* parent;
        bool marksStale;
        const char* rows;
    };
    // b is expanded and shown; a/x is expanded below the collapsed a; c is a collapsed leaf.
    const std::vector<Case> cases = {
        {"", true, "a,b,b/z,c,new"},
        {"b", true, "a,b,b/z,b/new,c"},
        {"a/x", false, "a,b,b/z,c"},
        {"c", false, "a,b,b/z,c"},
    };
    for (const Case& c : cases) {
        Tree tree(std::vector<std::string>(std::begin(kPaths), std::end(kPaths)));
        TreeRowModel model(tree.store, true);
        model.SetExpanded(tree.items["a/x"], true);
        model.SetExpanded(tree.items["b"], true);
        ASSERT_FALSE(model.IsStale());
        tree.Add(*c.parent ? std::string(c.parent) + "/new" : "new");
        EXPECT_EQ(model.ChildrenChanged(tree.items[c.parent]), c.marksStale) << c.parent;
        EXPECT_EQ(model.IsStale(), c.marksStale) << c.parent;
        // Once stale, a change to shown rows has nothing more to mark.
        if (c.marksStale) {
            EXPECT_FALSE(model.ChildrenChanged(tree.items["b"])) << c.parent;
        }
        EXPECT_EQ(tree.Rows(model), c.rows) << c.parent;
        tree.ExpectRowOfMatchesRows(model);
        // An unmarked child still turns up once its branch opens.
        model.SetExpanded(tree.items["a"], true);
        TreeRowModel rebuilt(tree.store, true);
        EXPECT_EQ(model.Items(), rebuilt.Items()) << c.parent;
    }
}

TEST(TreeRowModel, SortedChildrenReorderTheirRowsOnceMarked) {
    Tree tree({"c/2", "c/1", "a", "b"});
    TreeRowModel model(tree.store, true);
    model.SetExpanded(tree.items["c"], true);
    ASSERT_EQ(tree.Rows(model), "c,c/2,c/1,a,b");
    const auto byName = [&](Index x, Index y) { return tree.names[x] < tree.names[y]; };
    tree.store.SortChildren(tree.store.Root(), byName);
    tree.store.SortChildren(tree.items["c"], byName);
    // Until told, the rows are the ones last built.
    EXPECT_EQ(tree.Rows(model), "c,c/2,c/1,a,b");
    EXPECT_TRUE(model.ChildrenChanged(tree.store.Root()));
    EXPECT_EQ(tree.Rows(model), "a,b,c,c/1,c/2");
    tree.ExpectRowOfMatchesRows(model);
}

TEST(TreeRowModel, ReplacedTreeStartsOverAndForgetsTheOldRows) {
    Tree tree({"a/x", "b"});
    TreeRowModel model(tree.store, true);
    model.SetExpanded(tree.items["a"], true);
    ASSERT_EQ(tree.Rows(model), "a,a/x,b");
    ASSERT_GT(model.MemoryBytes(), 0u);

    tree.store.Clear();
    model.TreeReplaced();
    EXPECT_TRUE(model.IsStale());
    EXPECT_EQ(model.MemoryBytes(), 0u);
    EXPECT_EQ(model.Count(), 0u);
    EXPECT_EQ(model.ItemAt(0), TreeItemStore::kNone);

    // The new tree reuses the old item numbers; the old rows must not show through.
    const Index root = tree.store.AddRoot();
    const Index only = tree.store.Append(root);
    model.TreeReplaced();
    EXPECT_EQ(model.Items(), std::vector<Index>{only});
    EXPECT_EQ(model.RowOf(only), 0u);
    EXPECT_EQ(model.RowOf(tree.items["b"]), kNoRow);
    EXPECT_EQ(model.RowOf(TreeItemStore::kNone), kNoRow);
}

TEST(TreeRowModel, RememberedRowIsCheckedBeforeItIsBelieved) {
    Tree tree({"a/1", "a/2", "a/3", "b", "c"});
    TreeRowModel model(tree.store, true);
    const Index c = tree.items["c"];
    model.RememberRow(c, model.RowOf(c));
    ASSERT_EQ(model.RowOf(c), 2u);
    // Rows above c move it down and back up; a row told wrongly is not believed either.
    model.SetExpanded(tree.items["a"], true);
    EXPECT_EQ(model.RowOf(c), 5u);
    model.SetExpanded(tree.items["a"], false);
    EXPECT_EQ(model.RowOf(c), 2u);
    model.RememberRow(c, 1);
    EXPECT_EQ(model.RowOf(c), 2u);
    model.RememberRow(c, 99);
    EXPECT_EQ(model.RowOf(c), 2u);
    // An item added since the rows were indexed, below a collapsed folder, is no row.
    const Index late = tree.Add("a/4");
    EXPECT_FALSE(model.ChildrenChanged(tree.items["a"]));
    EXPECT_EQ(model.RowOf(late), kNoRow);
}

TEST(TreeRowModel, ShownBranchesAndIndentation) {
    struct Case {
        bool hidesRoot;
        const char* path;
        bool showsChildren;
        size_t depth;
    };
    const std::vector<Case> cases = {
        {true, "", true, 0},          {true, "a", true, 0},     {true, "a/x", false, 1},
        {true, "a/x/deep", false, 2}, {true, "b", false, 0},    {false, "", true, 0},
        {false, "a", true, 1},        {false, "a/x", false, 2}, {false, "b", false, 1},
    };
    for (const Case& c : cases) {
        Tree tree(std::vector<std::string>(std::begin(kPaths), std::end(kPaths)));
        tree.store.SetExpanded(tree.store.Root(), !c.hidesRoot);
        tree.store.SetExpanded(tree.items["a"], true);
        // Expanded, but below a collapsed item.
        tree.store.SetExpanded(tree.items["a/x/deep"], true);
        TreeRowModel model(tree.store, c.hidesRoot);
        const Index item = tree.items[c.path];
        EXPECT_EQ(model.ShowsChildren(item), c.showsChildren) << c.hidesRoot << " " << c.path;
        if (item != tree.store.Root() || !c.hidesRoot) {
            EXPECT_EQ(model.VisibleDepth(item), c.depth) << c.hidesRoot << " " << c.path;
        }
    }
}

// Splices at every depth and position, in any order, against rows built from scratch.
TEST(TreeRowModel, RandomExpansionsMatchARebuild) {
    std::mt19937 random(17);
    Tree tree({});
    std::vector<Index> all = {tree.store.Root()};
    for (int i = 0; i < 400; ++i) {
        const Index parent = all[random() % all.size()];
        all.push_back(tree.store.Append(parent));
    }
    for (bool hidesRoot : {true, false}) {
        TreeRowModel model(tree.store, hidesRoot);
        for (int step = 0; step < 300; ++step) {
            const Index item = all[random() % all.size()];
            const unsigned action = random() % 5;
            if (action == 0)
                model.ExpandAll(item);
            else
                model.SetExpanded(item, action % 2 == 1);
            if (step % 3 == 0) // the remembered row must never mislead
                model.RememberRow(all[random() % all.size()], random() % 50);
            TreeRowModel rebuilt(tree.store, hidesRoot);
            ASSERT_EQ(model.Items(), rebuilt.Items()) << "step " << step;
        }
        tree.ExpectRowOfMatchesRows(model);
    }
}

} // namespace
