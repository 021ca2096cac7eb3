// A multi-column tree: a header above an item window that draws only its visible rows, so it
// stays fast with a million items. It knows nothing about what the items stand for.
//
// It sends wxTreeEvents: wxEVT_TREE_ITEM_EXPANDING and _COLLAPSING (a veto stops them),
// _EXPANDED, _COLLAPSED, wxEVT_TREE_ITEM_ACTIVATED (double click or Enter; when no handler
// processes a double click, the item is toggled) and wxEVT_TREE_SEL_CHANGED after the user
// changed the selection. Image indexes go up to 32767.
#pragma once

#include <wx/control.h>
#include <wx/treebase.h>

#include <cstddef>
#include <memory>
#include <string_view>

class wxImageList;
class TreeItemStore;
class TreeListHeaderWindow;
class TreeListMainWindow;

class TreeListCtrl : public wxControl {
public:
    TreeListCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE,
                 const wxValidator& validator = wxDefaultValidator,
                 const wxString& name = "treelistctrl");
    ~TreeListCtrl() override;

    // Item images come from this list; the control does not take ownership.
    void SetImageList(wxImageList* imageList);
    wxImageList* GetImageList() const;

    // Columns. The first column is the tree column (expanders, images, item names).
    void AddColumn(const wxString& text, int width);
    void SetColumnAlignment(int column, wxAlignment alignment);
    void SetColumnWidth(int column, int width);
    int GetColumnCount() const;
    wxString GetColumnText(int column) const;
    int GetColumnWidth(int column) const;
    wxAlignment GetColumnAlignment(int column) const;

    // Items. A tree has one root; AddRoot on a tree that has one replaces the whole tree.
    // With wxTR_HIDE_ROOT the root is never a row and is always expanded.
    wxTreeItemId AddRoot(const wxString& text, int image = -1, int selectedImage = -1,
                         wxTreeItemData* data = nullptr);
    // Removes every item; ids handed out before are recognised as invalid afterwards.
    void DeleteRoot();
    wxTreeItemId GetRootItem() const;
    wxTreeItemId AppendItem(const wxTreeItemId& parent, const wxString& text, int image = -1,
                            int selectedImage = -1, wxTreeItemData* data = nullptr);
    // Room for this many more items and bytes of their texts (UTF-8), before a large fill.
    void Reserve(size_t items, size_t textBytes);
    // The same as AppendItem followed by SetItemText for each column, with the texts given as
    // UTF-8: the way to fill a large tree from a source that holds UTF-8 already.
    wxTreeItemId AppendItemUtf8(const wxTreeItemId& parent, const std::string_view* texts,
                                size_t columns, int image);
    size_t GetCount() const;

    void SetItemText(const wxTreeItemId& item, int column, const wxString& text);
    wxString GetItemText(const wxTreeItemId& item) const;
    wxString GetItemText(const wxTreeItemId& item, int column) const;
    void SetItemImage(const wxTreeItemId& item, int image);
    int GetItemImage(const wxTreeItemId& item) const;
    int GetItemSelectedImage(const wxTreeItemId& item) const;
    // The control owns the data and deletes it with the item.
    void SetItemData(const wxTreeItemId& item, wxTreeItemData* data);
    wxTreeItemData* GetItemData(const wxTreeItemId& item) const;
    // Shows an expander on an item without children (filled on demand, say).
    void SetItemHasChildren(const wxTreeItemId& item, bool has = true);

    // Structure.
    wxTreeItemId GetFirstChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const;
    wxTreeItemId GetNextChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const;
    size_t GetChildrenCount(const wxTreeItemId& item, bool recursively = true) const;
    bool ItemHasChildren(const wxTreeItemId& item) const;
    wxTreeItemId GetItemParent(const wxTreeItemId& item) const;

    // Orders the direct children of an item by OnCompareItems, keeping equal ones in place.
    void SortChildren(const wxTreeItemId& item);
    // Negative when item1 goes first, 0 when equal, positive when it goes after. By default the
    // main-column texts in character order.
    virtual int OnCompareItems(const wxTreeItemId& item1, const wxTreeItemId& item2);
    // -1, 0 or 1 as the items' texts in a column order by character codes (case-sensitive, a
    // beginning before the longer text). Same result as comparing GetItemText, without building
    // the strings, for comparisons called millions of times.
    int CompareItemText(const wxTreeItemId& item1, const wxTreeItemId& item2, int column = 0) const;

    // Selection. GetSelections lists the selected items in tree order (an item before its
    // descendants, siblings as shown).
    size_t GetSelections(wxArrayTreeItemIds& selections) const;
    void SelectItem(const wxTreeItemId& item, bool select = true);
    void UnselectAll();
    // Selects every visible row.
    void SelectAll();
    bool IsSelected(const wxTreeItemId& item) const;
    // The keyboard focus row: the one the arrow keys move from.
    wxTreeItemId GetFocusedItem() const;
    void SetFocusedItem(const wxTreeItemId& item);

    // Expansion and scrolling.
    void Expand(const wxTreeItemId& item);
    void Collapse(const wxTreeItemId& item);
    void Toggle(const wxTreeItemId& item);
    bool IsExpanded(const wxTreeItemId& item) const;
    // Expands the ancestors and scrolls so that the item's row is on screen.
    void EnsureVisible(const wxTreeItemId& item);
    bool IsVisible(const wxTreeItemId& item) const;
    // The top row on screen.
    wxTreeItemId GetFirstVisibleItem() const;
    // The visible rows, top to bottom: items whose ancestors are all expanded.
    size_t GetRowCount() const;
    wxTreeItemId GetRowItem(size_t row) const;

    // The focus belongs to the item window; the header never takes it.
    void SetFocus() override;
    bool AcceptsFocus() const override { return false; }

    // Memory held for the items and the visible rows, for measuring the cost per item.
    size_t GetMemoryBytes() const;

    TreeListMainWindow* GetMainWindow() const { return m_mainWindow; }
    TreeListHeaderWindow* GetHeaderWindow() const { return m_headerWindow; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnSize(wxSizeEvent& event);
    void LayoutChildren();

    std::unique_ptr<TreeItemStore> m_store;
    TreeListHeaderWindow* m_headerWindow;
    TreeListMainWindow* m_mainWindow;
};
