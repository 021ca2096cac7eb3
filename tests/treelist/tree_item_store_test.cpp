// The item store on its own: packed texts survive rewrites in any order, ids go stale with the
// tree they came from, walks handle deep trees, and sorting keeps equal items in place.
#include "browse/treelist/tree_item_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Index = TreeItemStore::Index;

wxString Utf8(const char* text) {
    return wxString::FromUTF8(text);
}

TEST(TreeItemStore, TextsSurviveRewritesInAnyOrder) {
    const std::string longText(300, 'x'); // needs a two-byte length
    struct Write {
        int column;
        std::string text;
    };
    const std::vector<std::vector<Write>> cases = {
        {{0, "name"}, {1, "12K"}, {2, "40K"}, {3, "70"}},
        {{3, "last first"}, {0, "name"}},
        {{0, "grow"}, {0, longText}, {0, "shrink"}},
        {{1, longText}, {0, ""}, {2, "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"}},
    };
    TreeItemStore store;
    const Index root = store.AddRoot();
    std::vector<Index> items;
    for (size_t i = 0; i < cases.size(); ++i)
        items.push_back(store.Append(root));
    // Interleave the writes so most of them rewrite an item that is not the last one written.
    for (size_t step = 0; step < 4; ++step)
        for (size_t i = 0; i < cases.size(); ++i)
            if (step < cases[i].size())
                store.SetText(items[i], cases[i][step].column, Utf8(cases[i][step].text.c_str()));
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> expected(5);
        for (const Write& write : cases[i])
            expected[static_cast<size_t>(write.column)] = write.text;
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(store.Text(items[i], column).utf8_string(),
                      expected[static_cast<size_t>(column)])
                << "case " << i << " column " << column;
    }
}

TEST(TreeItemStore, CompareTextOrdersLikeTheCharacters) {
    // Each pair in expected order; the byte comparison must agree with comparing the strings.
    const std::vector<std::pair<const char*, const char*>> ordered = {
        {"Zeta", "alpha"},                    // upper case before lower case
        {"a", "a.txt"},                       // a beginning first
        {"", "a"},                            // empty first
        {"z", "\xC3\xA9"},                    // U+00E9 after every ASCII letter
        {"\xC3\xBF", "\xC4\x80"},             // U+00FF before U+0100: two-byte sequences
        {"\xEF\xBF\xBD", "\xF0\x9F\x98\x80"}, // U+FFFD before U+1F600
    };
    TreeItemStore store;
    const Index root = store.AddRoot();
    for (const auto& [first, second] : ordered) {
        const Index a = store.Append(root);
        const Index b = store.Append(root);
        store.SetText(a, 0, Utf8(first));
        store.SetText(b, 0, Utf8(second));
        EXPECT_EQ(store.CompareText(a, b, 0), -1) << first << " < " << second;
        EXPECT_EQ(store.CompareText(b, a, 0), 1) << second << " > " << first;
        EXPECT_EQ(store.CompareText(a, a, 0), 0) << first;
        EXPECT_LT(store.Text(a, 0).compare(store.Text(b, 0)), 0) << first << " < " << second;
    }
    // A missing text compares as empty.
    const Index none = store.Append(root);
    const Index empty = store.Append(root);
    store.SetText(empty, 0, "");
    EXPECT_EQ(store.CompareText(none, empty, 0), 0);
    EXPECT_EQ(store.CompareText(none, root, 3), 0);
}

TEST(TreeItemStore, CompactingKeepsEveryText) {
    TreeItemStore store;
    const Index root = store.AddRoot();
    std::vector<Index> items;
    for (int i = 0; i < 2000; ++i) {
        items.push_back(store.Append(root));
        store.SetText(items.back(), 0, wxString::Format("item %d", i));
    }
    // Rewriting early items leaves dead copies behind until the buffer is compacted.
    for (int round = 0; round < 160; ++round)
        for (int i = 0; i < 2000; i += 3)
            store.SetText(items[static_cast<size_t>(i)], 1, wxString(wxChar('a' + round % 26), 40));
    const size_t afterRewrites = store.MemoryBytes();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(store.Text(items[static_cast<size_t>(i)], 0), wxString::Format("item %d", i));
        ASSERT_EQ(store.Text(items[static_cast<size_t>(i)], 1),
                  i % 3 == 0 ? wxString(wxChar('a' + 159 % 26), 40) : wxString());
    }
    // 160 rounds of 667 rewrites of about 50 bytes leave over 5 MB of dead copies unless reclaimed.
    EXPECT_LT(afterRewrites, 4u * 1024u * 1024u);
}

TEST(TreeItemStore, IdsGoStaleWithTheirTree) {
    TreeItemStore store;
    EXPECT_EQ(store.FromId(wxTreeItemId()), TreeItemStore::kNone);
    const Index root = store.AddRoot();
    const Index child = store.Append(root);
    const wxTreeItemId id = store.ToId(child);
    EXPECT_EQ(store.FromId(id), child);
    store.AddRoot();
    store.Append(store.Root());
    // Same item number, new tree: the old id must not name the new item.
    EXPECT_EQ(store.FromId(id), TreeItemStore::kNone);
    EXPECT_EQ(store.FromId(store.ToId(child)), child);
}

TEST(TreeItemStore, WalkHandlesDeepChainsInTreeOrder) {
    TreeItemStore store;
    Index item = store.AddRoot();
    for (int depth = 0; depth < 200000; ++depth)
        item = store.Append(item);
    EXPECT_EQ(store.DescendantCount(store.Root()), 200000u);
    EXPECT_EQ(store.Depth(item), 200000u);

    TreeItemStore small;
    const Index r = small.AddRoot();
    const Index a = small.Append(r);
    const Index b = small.Append(r);
    const Index a1 = small.Append(a);
    const Index b1 = small.Append(b);
    const Index a2 = small.Append(a);
    std::vector<Index> order;
    small.Walk(r, [&](Index i) {
        order.push_back(i);
        return i != b; // skip b's children
    });
    EXPECT_EQ(order, (std::vector<Index>{r, a, a1, a2, b}));
    (void)b1;
}

TEST(TreeItemStore, SelectionCountFollowsChanges) {
    TreeItemStore store;
    const Index root = store.AddRoot();
    const Index a = store.Append(root);
    store.SetSelected(a, true);
    store.SetSelected(a, true);
    store.SetSelected(root, true);
    EXPECT_EQ(store.SelectedCount(), 2u);
    store.SetSelected(a, false);
    store.SetSelected(a, false);
    EXPECT_EQ(store.SelectedCount(), 1u);
    store.Clear();
    EXPECT_EQ(store.SelectedCount(), 0u);
}

TEST(TreeItemStore, ImagesOutsideTheRangeMeanNone) {
    TreeItemStore store;
    const Index root = store.AddRoot();
    for (const auto& [given, kept] :
         std::vector<std::pair<int, int>>{{0, 0}, {5, 5}, {32767, 32767}, {32768, -1}, {-7, -1}}) {
        store.SetImage(root, given);
        EXPECT_EQ(store.Image(root), kept) << given;
    }
}

} // namespace
