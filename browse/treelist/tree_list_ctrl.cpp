/*
 * A facade over the item store, the header window and the main window. Each call taking a
 * wxTreeItemId first turns it into a store index through Find. An invalid or stale id makes
 * setters do nothing and getters return an empty default. Item changes are written to the store,
 * and the main window is then told through ItemAdded, ItemChanged, TreeReplaced or
 * ChildrenReordered. Columns live in the header window, and any column change is followed by
 * ColumnsChanged. Selection, focus, expansion and scrolling are handed to the main window by
 * index.
 */
#include "tree_list_ctrl.h"

#include "tree_item_store.h"
#include "tree_list_header_window.h"
#include "tree_list_main_window.h"

#include <wx/imaglist.h>

#include <optional>

namespace {

using Index = TreeItemStore::Index;

// The item's index in the store; nothing for an invalid id or one from a replaced tree.
std::optional<Index> Find(const TreeItemStore& store, const wxTreeItemId& item) {
    // FromId answers kNone both for an id that never named an item and for one from before a
    // DeleteRoot or AddRoot.
    const Index index = store.FromId(item);
    return index == TreeItemStore::kNone ? std::nullopt : std::optional<Index>(index);
}

// Appends a child to a live parent; nothing when the parent is gone or the store is full.
std::optional<Index> AppendChild(TreeItemStore& store, const wxTreeItemId& parent) {
    const auto p = Find(store, parent);
    if (!p)
        return std::nullopt;
    const Index item = store.Append(*p);
    return item == TreeItemStore::kNone ? std::nullopt : std::optional<Index>(item);
}

} // namespace

// The store is built in the initializer list, so it exists before the main window takes a
// reference to it.
TreeListCtrl::TreeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style, const wxValidator& validator, const wxString& name)
    : m_store(std::make_unique<TreeItemStore>()) {
    Create(parent, id, pos, size, style | wxBORDER_NONE, validator, name);
    // The header must exist before the main window, which keeps references to both the store and
    // the header.
    m_headerWindow = new TreeListHeaderWindow(this);
    m_mainWindow = new TreeListMainWindow(this, *m_store, *m_headerWindow, style);
    // Column widths changed in the header, for example by dragging, reach the main window through
    // this handler.
    m_headerWindow->SetWidthChangedHandler([this] { m_mainWindow->ColumnsChanged(); });
    Bind(wxEVT_SIZE, &TreeListCtrl::OnSize, this);
    // Lays out once now, since no size event may come before the first paint.
    LayoutChildren();
}

TreeListCtrl::~TreeListCtrl() = default;

void TreeListCtrl::OnSize(wxSizeEvent& event) {
    LayoutChildren();
    // Skip lets other handlers of the size event still run.
    event.Skip();
}

void TreeListCtrl::LayoutChildren() {
    const wxSize client = GetClientSize();
    // The header gets its best height and the main window the rest below it. With a client height
    // of 200 and a header of 24, the main window sits at y 24 and is 176 high. With a client
    // height of 10 its height is clamped to 0.
    const int headerHeight = m_headerWindow->GetBestSize().y;
    m_headerWindow->SetSize(0, 0, client.x, headerHeight);
    m_mainWindow->SetSize(0, headerHeight, client.x, std::max(0, client.y - headerHeight));
}

wxSize TreeListCtrl::DoGetBestSize() const {
    // FromDIP scales the 400 by 300 default to the window's DPI.
    return FromDIP(wxSize(400, 300));
}

void TreeListCtrl::SetFocus() {
    m_mainWindow->SetFocus();
}

size_t TreeListCtrl::GetMemoryBytes() const {
    // The sum of store memory and main window memory, for measuring cost per item.
    return m_store->MemoryBytes() + m_mainWindow->MemoryBytes();
}

// ---------------------------------------------------------------------------------------------
// Columns

void TreeListCtrl::SetImageList(wxImageList* imageList) {
    m_mainWindow->SetImageList(imageList);
}

wxImageList* TreeListCtrl::GetImageList() const {
    return m_mainWindow->GetImageList();
}

void TreeListCtrl::AddColumn(const wxString& text, int width) {
    // The column is resizable and left aligned, from TreeListColumnInfo's defaults.
    m_headerWindow->AddColumn(TreeListColumnInfo(text, width));
    m_mainWindow->ColumnsChanged();
}

void TreeListCtrl::SetColumnAlignment(int column, wxAlignment alignment) {
    // An out-of-range column is ignored here, and the getters below return 0, an empty string or
    // left alignment for it.
    if (column < 0 || column >= GetColumnCount())
        return;
    m_headerWindow->SetColumnAlignment(static_cast<size_t>(column), alignment);
    // Alignment is shown in the header too, so the header is repainted as well as the main window
    // updated.
    m_headerWindow->Refresh();
    m_mainWindow->ColumnsChanged();
}

void TreeListCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= GetColumnCount())
        return;
    m_headerWindow->SetColumnWidth(static_cast<size_t>(column), width);
    m_mainWindow->ColumnsChanged();
}

int TreeListCtrl::GetColumnCount() const {
    return static_cast<int>(m_headerWindow->GetColumnCount());
}

wxString TreeListCtrl::GetColumnText(int column) const {
    if (column < 0 || column >= GetColumnCount())
        return wxString();
    return m_headerWindow->GetColumnInfo(static_cast<size_t>(column)).GetTitle();
}

int TreeListCtrl::GetColumnWidth(int column) const {
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return m_headerWindow->GetColumnInfo(static_cast<size_t>(column)).GetWidth();
}

wxAlignment TreeListCtrl::GetColumnAlignment(int column) const {
    if (column < 0 || column >= GetColumnCount())
        return wxALIGN_LEFT;
    return m_headerWindow->GetColumnInfo(static_cast<size_t>(column)).GetAlignment();
}

// ---------------------------------------------------------------------------------------------
// Items

wxTreeItemId TreeListCtrl::AddRoot(const wxString& text, int image, int selectedImage,
                                   wxTreeItemData* data) {
    // A tree has one root: adding another replaces the whole tree.
    const Index root = m_store->AddRoot();
    // With wxTR_HIDE_ROOT the root is marked expanded and as having children from the start,
    // before any child exists.
    if (HasFlag(wxTR_HIDE_ROOT)) {
        m_store->SetExpanded(root, true);
        m_store->SetHasChildrenMark(root, true);
    }
    m_store->SetText(root, 0, text);
    m_store->SetImage(root, image);
    m_store->SetSelectedImage(root, selectedImage);
    m_store->SetData(root, data);
    // The main window is told only after text, images and data are all in place.
    m_mainWindow->TreeReplaced();
    return m_store->ToId(root);
}

void TreeListCtrl::DeleteRoot() {
    // On an empty tree there is nothing to clear, so the main window is not told of a replacement.
    if (m_store->Root() == TreeItemStore::kNone)
        return;
    m_store->Clear();
    m_mainWindow->TreeReplaced();
}

wxTreeItemId TreeListCtrl::GetRootItem() const {
    return m_store->ToId(m_store->Root());
}

wxTreeItemId TreeListCtrl::AppendItem(const wxTreeItemId& parent, const wxString& text, int image,
                                      int selectedImage, wxTreeItemData* data) {
    // Fails for a stale or invalid parent and when Append returns kNone.
    const auto item = AppendChild(*m_store, parent);
    if (!item)
        return wxTreeItemId();
    // Empty text stores no text block at all; Text reads an item without one as empty.
    if (!text.empty())
        m_store->SetText(*item, 0, text);
    m_store->SetImage(*item, image);
    m_store->SetSelectedImage(*item, selectedImage);
    // Null data is not stored, so no map entry is made.
    if (data != nullptr)
        m_store->SetData(*item, data);
    // The main window is told which parent gained a child.
    m_mainWindow->ItemAdded(m_store->Parent(*item));
    return m_store->ToId(*item);
}

void TreeListCtrl::Reserve(size_t items, size_t textBytes) {
    m_store->Reserve(items, textBytes);
}

wxTreeItemId TreeListCtrl::AppendItemUtf8(const wxTreeItemId& parent, const std::string_view* texts,
                                          size_t columns, int image) {
    const auto item = AppendChild(*m_store, parent);
    if (!item)
        return wxTreeItemId();
    // Trailing empty columns are as good as none.
    while (columns > 0 && texts[columns - 1].empty())
        --columns;
    // The loop above drops trailing empty texts. {"a", "", "b", "", ""} with 5 columns becomes 3,
    // and all-empty texts become 0, which skips the store call. A freshly appended item has no
    // text yet, as SetTextsUtf8 requires.
    if (columns > 0)
        m_store->SetTextsUtf8(*item, texts, columns);
    m_store->SetImage(*item, image);
    m_mainWindow->ItemAdded(m_store->Parent(*item));
    return m_store->ToId(*item);
}

size_t TreeListCtrl::GetCount() const {
    return m_store->Size();
}

void TreeListCtrl::SetItemText(const wxTreeItemId& item, int column, const wxString& text) {
    const auto i = Find(*m_store, item);
    // A negative column is ignored.
    if (!i || column < 0)
        return;
    m_store->SetText(*i, column, text);
    m_mainWindow->ItemChanged();
}

wxString TreeListCtrl::GetItemText(const wxTreeItemId& item) const {
    // The single-argument form reads column 0.
    return GetItemText(item, 0);
}

wxString TreeListCtrl::GetItemText(const wxTreeItemId& item, int column) const {
    const auto i = Find(*m_store, item);
    return i ? m_store->Text(*i, column) : wxString();
}

void TreeListCtrl::SetItemImage(const wxTreeItemId& item, int image) {
    const auto i = Find(*m_store, item);
    if (!i)
        return;
    m_store->SetImage(*i, image);
    m_mainWindow->ItemChanged();
}

int TreeListCtrl::GetItemImage(const wxTreeItemId& item) const {
    const auto i = Find(*m_store, item);
    return i ? m_store->Image(*i) : -1;
}

int TreeListCtrl::GetItemSelectedImage(const wxTreeItemId& item) const {
    const auto i = Find(*m_store, item);
    return i ? m_store->SelectedImage(*i) : -1;
}

void TreeListCtrl::SetItemData(const wxTreeItemId& item, wxTreeItemData* data) {
    const auto i = Find(*m_store, item);
    // The control takes ownership of data. When the id is not live the data is deleted here rather
    // than leaked.
    if (!i) {
        delete data;
        return;
    }
    m_store->SetData(*i, data);
}

wxTreeItemData* TreeListCtrl::GetItemData(const wxTreeItemId& item) const {
    const auto i = Find(*m_store, item);
    return i ? m_store->Data(*i) : nullptr;
}

void TreeListCtrl::SetItemHasChildren(const wxTreeItemId& item, bool has) {
    const auto i = Find(*m_store, item);
    if (!i)
        return;
    m_store->SetHasChildrenMark(*i, has);
    m_mainWindow->ItemChanged();
}

// ---------------------------------------------------------------------------------------------
// Structure

// The cookie holds the position of the next child to return.
wxTreeItemId TreeListCtrl::GetFirstChild(const wxTreeItemId& item,
                                         wxTreeItemIdValue& cookie) const {
    // A null cookie stands for position 0, the first child.
    cookie = nullptr;
    return GetNextChild(item, cookie);
}

wxTreeItemId TreeListCtrl::GetNextChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const {
    const auto i = Find(*m_store, item);
    if (!i)
        return wxTreeItemId();
    // The cookie carries the child position as an integer. After the first child it holds 1, so
    // the next call asks for Child(i, 1). Past the last child, Child gives kNone and the cookie is
    // left unchanged.
    const auto position = reinterpret_cast<uintptr_t>(cookie);
    const Index child = m_store->Child(*i, position);
    if (child == TreeItemStore::kNone)
        return wxTreeItemId();
    cookie = reinterpret_cast<wxTreeItemIdValue>(position + 1);
    return m_store->ToId(child);
}

size_t TreeListCtrl::GetChildrenCount(const wxTreeItemId& item, bool recursively) const {
    const auto i = Find(*m_store, item);
    if (!i)
        return 0;
    // Recursively counts every descendant at any depth; otherwise only direct children.
    return recursively ? m_store->DescendantCount(*i) : m_store->ChildCount(*i);
}

bool TreeListCtrl::ItemHasChildren(const wxTreeItemId& item) const {
    const auto i = Find(*m_store, item);
    return i && m_store->HasChildren(*i);
}

wxTreeItemId TreeListCtrl::GetItemParent(const wxTreeItemId& item) const {
    const auto i = Find(*m_store, item);
    return i ? m_store->ToId(m_store->Parent(*i)) : wxTreeItemId();
}

void TreeListCtrl::SortChildren(const wxTreeItemId& item) {
    const auto i = Find(*m_store, item);
    // With fewer than two children there is nothing to reorder, and the main window is not told.
    if (!i || m_store->ChildCount(*i) < 2)
        return;
    // OnCompareItems's three-way result becomes a less-than test. The store's sort keeps equal
    // items in their order.
    m_store->SortChildren(*i, [this](Index a, Index b) {
        return OnCompareItems(m_store->ToId(a), m_store->ToId(b)) < 0;
    });
    m_mainWindow->ChildrenReordered(*i);
}

int TreeListCtrl::OnCompareItems(const wxTreeItemId& item1, const wxTreeItemId& item2) {
    return CompareItemText(item1, item2);
}

int TreeListCtrl::CompareItemText(const wxTreeItemId& item1, const wxTreeItemId& item2,
                                  int column) const {
    const auto a = Find(*m_store, item1);
    const auto b = Find(*m_store, item2);
    // An invalid id orders before any item.
    if (!a || !b)
        return static_cast<int>(a.has_value()) - static_cast<int>(b.has_value());
    return m_store->CompareText(*a, *b, column);
}

// ---------------------------------------------------------------------------------------------
// Selection

size_t TreeListCtrl::GetSelections(wxArrayTreeItemIds& selections) const {
    selections.Empty();
    // The selected count lets an empty selection return without walking the tree.
    const size_t wanted = m_store->SelectedCount();
    if (wanted == 0 || m_store->Root() == TreeItemStore::kNone)
        return 0;
    selections.Alloc(wanted);
    // The walk visits items in tree order whatever their expansion. Once the wanted count is
    // reached, descend returns false, so the children of each later item are skipped. With 3
    // selected, every item visited after the third match has its subtree pruned.
    m_store->Walk(m_store->Root(), [&](Index i) {
        if (m_store->IsSelected(i))
            selections.Add(m_store->ToId(i));
        return selections.GetCount() < wanted;
    });
    return selections.GetCount();
}

void TreeListCtrl::SelectItem(const wxTreeItemId& item, bool select) {
    // Selection goes through the main window rather than straight to the store.
    if (const auto i = Find(*m_store, item))
        m_mainWindow->SelectItem(*i, select);
}

void TreeListCtrl::UnselectAll() {
    m_mainWindow->UnselectAll();
}

void TreeListCtrl::SelectAll() {
    m_mainWindow->SelectAll();
}

bool TreeListCtrl::IsSelected(const wxTreeItemId& item) const {
    const auto i = Find(*m_store, item);
    return i && m_store->IsSelected(*i);
}

wxTreeItemId TreeListCtrl::GetFocusedItem() const {
    // The main window tracks focus by store index, so it is turned back into an id here.
    return m_store->ToId(m_mainWindow->GetFocusedItem());
}

void TreeListCtrl::SetFocusedItem(const wxTreeItemId& item) {
    if (const auto i = Find(*m_store, item))
        m_mainWindow->SetFocusedItem(*i);
}

// ---------------------------------------------------------------------------------------------
// Expansion and scrolling

void TreeListCtrl::Expand(const wxTreeItemId& item) {
    if (const auto i = Find(*m_store, item))
        m_mainWindow->Expand(*i);
}

void TreeListCtrl::Collapse(const wxTreeItemId& item) {
    if (const auto i = Find(*m_store, item))
        m_mainWindow->Collapse(*i);
}

void TreeListCtrl::Toggle(const wxTreeItemId& item) {
    if (const auto i = Find(*m_store, item))
        m_mainWindow->Toggle(*i);
}

bool TreeListCtrl::IsExpanded(const wxTreeItemId& item) const {
    const auto i = Find(*m_store, item);
    return i && m_store->IsExpanded(*i);
}

void TreeListCtrl::EnsureVisible(const wxTreeItemId& item) {
    if (const auto i = Find(*m_store, item))
        m_mainWindow->EnsureVisible(*i);
}

bool TreeListCtrl::IsVisible(const wxTreeItemId& item) const {
    const auto i = Find(*m_store, item);
    return i && m_mainWindow->IsVisible(*i);
}

wxTreeItemId TreeListCtrl::GetFirstVisibleItem() const {
    // The item shown in the main window's first row.
    return m_store->ToId(m_mainWindow->GetRowItem(m_mainWindow->GetFirstRow()));
}

size_t TreeListCtrl::GetRowCount() const {
    return m_mainWindow->GetRowCount();
}

wxTreeItemId TreeListCtrl::GetRowItem(size_t row) const {
    // Row numbers count visible rows in the main window, not store indexes.
    return m_store->ToId(m_mainWindow->GetRowItem(row));
}
