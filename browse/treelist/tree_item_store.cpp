/*
 * Keeps a whole tree of items in a few flat vectors: nodes addressed by index, child lists in
 * m_childLists, and each item's column texts as one UTF-8 block in the shared m_texts buffer.
 * Indices become wxTreeItemId values that carry the store's generation, so FromId refuses ids made
 * before a Clear. Replacing a text leaves the old block behind as dead bytes unless it was last in
 * the buffer, and CompactTexts repacks once the dead part grows large. Item data is owned through
 * m_data, and the selected count is kept in step with the selected flags.
 */
#include "tree_item_store.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// Ten bytes of seven bits each cover any 64-bit value.
constexpr size_t kMaxVarintBytes = 10;

// Base 128, low group first: seven bits per byte, with the high bit set on every byte but the
// last, so 300 gives AC 02.
size_t EncodeVarint(size_t value, char* out) {
    size_t n = 0;
    while (value >= 0x80) {
        out[n++] = static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out[n++] = static_cast<char>(value);
    return n;
}

void PutVarint(std::vector<char>& out, size_t value) {
    char bytes[kMaxVarintBytes];
    out.insert(out.end(), bytes, bytes + EncodeVarint(value, bytes));
}

// Reads a varint written by EncodeVarint and leaves p just after it; the buffer must hold a
// complete varint.
size_t GetVarint(const char*& p) {
    size_t value = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*p++);
        value |= static_cast<size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
        shift += 7;
    }
}

// wxString holds wide characters here; encoding by hand avoids a temporary buffer per text,
// which matters when a listing sets millions of them.
void AppendUtf8(std::vector<char>& out, const wxString& text) {
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        // Takes each character's full code point and encodes it in 1 to 4 bytes by range, so 0xE9
        // gives C3 A9.
        const wxUint32 c = static_cast<wxUint32>((*it).GetValue());
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

// Ids pack the generation into the upper half, the item number plus one into the lower half,
// so a null id is never a valid item.
constexpr int kGenerationShift = 32;

} // namespace

// Generation 3 and index 5, for example, give 0x0000000300000006.
wxTreeItemId TreeItemStore::ToId(Index index) const {
    if (index == kNone)
        return wxTreeItemId();
    const uint64_t value =
        (static_cast<uint64_t>(m_generation) << kGenerationShift) | (index + 1ull);
    return wxTreeItemId(reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}

TreeItemStore::Index TreeItemStore::FromId(const wxTreeItemId& id) const {
    const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id.GetID()));
    // An id made before the last Clear carries an old generation and finds nothing, even when its
    // number is in range.
    if (value >> kGenerationShift != m_generation)
        return kNone;
    const uint64_t number = value & 0xFFFFFFFFull;
    // Number 0 is the null id, and numbers past the node count were never handed out in this
    // generation.
    if (number == 0 || number > m_nodes.size())
        return kNone;
    return static_cast<Index>(number - 1);
}

// Releases the memory as well as the contents and deletes every item's owned data; the new
// generation makes all earlier ids stale.
void TreeItemStore::Clear() {
    m_nodes.clear();
    m_nodes.shrink_to_fit();
    m_childLists.clear();
    m_childLists.shrink_to_fit();
    m_texts.clear();
    m_texts.shrink_to_fit();
    m_deadTextBytes = 0;
    m_data.clear();
    m_selectedCount = 0;
    ++m_generation;
}

TreeItemStore::Index TreeItemStore::AddRoot() {
    Clear();
    m_nodes.emplace_back();
    return 0;
}

// Reserves room on top of what is already held, for the expected number of further items and text
// bytes.
void TreeItemStore::Reserve(size_t items, size_t textBytes) {
    m_nodes.reserve(m_nodes.size() + items);
    m_texts.reserve(m_texts.size() + textBytes);
}

TreeItemStore::Index TreeItemStore::Append(Index parent) {
    // Fails with kNone when full: the largest index handed out is kNone - 2, which keeps kNone
    // free to mean no item.
    if (m_nodes.size() >= kNone - 1)
        return kNone;
    const auto item = static_cast<Index>(m_nodes.size());
    m_nodes.emplace_back();
    m_nodes.back().parent = parent;
    // The parent's reference is taken after the new node is added, because adding may move every
    // node. A child list is made only when a parent gets its first child.
    Node& p = m_nodes[parent];
    if (p.children == kNone) {
        p.children = static_cast<Index>(m_childLists.size());
        m_childLists.emplace_back();
    }
    m_childLists[p.children].push_back(item);
    return item;
}

size_t TreeItemStore::ChildCount(Index item) const {
    const Index list = m_nodes[item].children;
    return list == kNone ? 0 : m_childLists[list].size();
}

TreeItemStore::Index TreeItemStore::Child(Index item, size_t position) const {
    const Index list = m_nodes[item].children;
    if (list == kNone || position >= m_childLists[list].size())
        return kNone;
    return m_childLists[list][position];
}

// Walk counts the item itself, hence the minus one; a leaf gives 0.
size_t TreeItemStore::DescendantCount(Index item) const {
    size_t count = 0;
    Walk(item, [&count](Index) {
        ++count;
        return true;
    });
    return count - 1;
}

bool TreeItemStore::HasChildren(Index item) const {
    return ChildCount(item) > 0 || HasChildrenMark(item);
}

// Counts parent links up to the item whose parent is kNone, one step per level.
size_t TreeItemStore::Depth(Index item) const {
    size_t depth = 0;
    while (m_nodes[item].parent != kNone) {
        item = m_nodes[item].parent;
        ++depth;
    }
    return depth;
}

// Parses the column count and each length to find where the block ends; the size includes the
// varints.
size_t TreeItemStore::BlockSize(uint64_t offset) const {
    const char* start = m_texts.data() + offset;
    const char* p = start;
    const size_t columns = GetVarint(p);
    for (size_t i = 0; i < columns; ++i)
        p += GetVarint(p);
    return static_cast<size_t>(p - start);
}

void TreeItemStore::SetText(Index item, int column, const wxString& text) {
    if (column < 0)
        return;
    Node& node = m_nodes[item];
    // Collect the old column texts as spans, then write a new block with this column replaced.
    std::vector<std::pair<size_t, size_t>>& spans = m_spans; // (offset, length) into m_texts
    // m_spans and m_block are scratch vectors kept on the store, so repeated calls reuse their
    // memory.
    spans.clear();
    size_t oldSize = 0;
    if (node.text != kNoText) {
        const char* start = m_texts.data() + node.text;
        const char* p = start;
        const size_t columns = GetVarint(p);
        for (size_t i = 0; i < columns; ++i) {
            const size_t length = GetVarint(p);
            spans.emplace_back(static_cast<size_t>(p - m_texts.data()), length);
            p += length;
        }
        oldSize = static_cast<size_t>(p - start);
    }
    const auto col = static_cast<size_t>(column);
    // Setting column 3 of an item that has one text fills columns 1 and 2 with empty texts.
    if (spans.size() <= col)
        spans.resize(col + 1, {0, 0});

    std::vector<char>& block = m_block;
    block.clear();
    // Block layout: the column count, then for each column its byte length and its UTF-8 bytes, so
    // the texts "ab" and "" give 02 02 61 62 00.
    PutVarint(block, spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        if (i == col) {
            // Leave room for the length, then move the text up if its varint needs more bytes.
            const size_t lengthAt = block.size();
            block.push_back(0);
            AppendUtf8(block, text);
            const size_t length = block.size() - lengthAt - 1;
            char prefix[kMaxVarintBytes];
            // For a 200-byte text the varint is C8 01: C8 goes into the reserved byte and 01 is
            // inserted after it.
            const size_t prefixSize = EncodeVarint(length, prefix);
            const auto at = block.begin() + static_cast<ptrdiff_t>(lengthAt);
            block.insert(at + 1, prefix + 1, prefix + prefixSize);
            block[lengthAt] = prefix[0];
        } else {
            PutVarint(block, spans[i].second);
            // Unchanged columns are copied from the old block, which is why the new block is built
            // in full before m_texts is touched.
            block.insert(block.end(), m_texts.begin() + static_cast<ptrdiff_t>(spans[i].first),
                         m_texts.begin() +
                             static_cast<ptrdiff_t>(spans[i].first + spans[i].second));
        }
    }

    // The item filled last sits at the end of the buffer and is rewritten in place, which is the
    // common case of appending an item and then setting its other columns.
    if (node.text != kNoText && node.text + oldSize == m_texts.size()) {
        m_texts.resize(node.text);
    } else {
        // Anywhere else, the old block stays in place as dead bytes until CompactTexts runs.
        m_deadTextBytes += oldSize;
        node.text = m_texts.size();
    }
    m_texts.insert(m_texts.end(), block.begin(), block.end());
    // Compacts only when dead bytes pass 1 MiB and also exceed half of the buffer, so repacking
    // stays rare compared with the writes that cause it.
    if (m_deadTextBytes > 1024 * 1024 && m_deadTextBytes > m_texts.size() / 2)
        CompactTexts();
}

// Stores the bytes as given, already UTF-8, in one new block at the end; any older block of the
// item becomes dead bytes.
void TreeItemStore::SetTextsUtf8(Index item, const std::string_view* texts, size_t columns) {
    Node& node = m_nodes[item];
    if (node.text != kNoText)
        m_deadTextBytes += BlockSize(node.text);
    node.text = m_texts.size();
    PutVarint(m_texts, columns);
    for (size_t i = 0; i < columns; ++i) {
        PutVarint(m_texts, texts[i].size());
        m_texts.insert(m_texts.end(), texts[i].begin(), texts[i].end());
    }
}

void TreeItemStore::CompactTexts() {
    std::vector<char> packed;
    packed.reserve(m_texts.size() - m_deadTextBytes);
    // Copies blocks in node order, each to the end of the new buffer, and moves every node's
    // offset to its new place.
    for (Node& node : m_nodes) {
        if (node.text == kNoText)
            continue;
        const size_t size = BlockSize(node.text);
        const auto begin = m_texts.begin() + static_cast<ptrdiff_t>(node.text);
        node.text = packed.size();
        packed.insert(packed.end(), begin, begin + static_cast<ptrdiff_t>(size));
    }
    m_texts.swap(packed);
    m_deadTextBytes = 0;
}

void TreeItemStore::ForEachText(Index item,
                                const std::function<void(int, const char*, size_t)>& visit) const {
    // The pointer passed to visit points into m_texts and stays good only until the store's texts
    // next change.
    const Node& node = m_nodes[item];
    if (node.text == kNoText)
        return;
    const char* p = m_texts.data() + node.text;
    const size_t columns = GetVarint(p);
    for (size_t i = 0; i < columns; ++i) {
        const size_t length = GetVarint(p);
        visit(static_cast<int>(i), p, length);
        p += length;
    }
}

// The bytes were encoded by AppendUtf8, so they need no validation; decoding by hand into one
// buffer keeps sorting, which fetches two texts per comparison, from being dominated by it.
wxString TreeItemStore::Decode(const char* utf8, size_t length) {
    if (length == 0)
        return wxString();
    wchar_t local[256];
    std::vector<wchar_t> large;
    wchar_t* out = local;
    // Each character takes at least one byte, so length wide characters always suffice; texts of
    // up to 256 bytes decode on the stack.
    if (length > std::size(local)) {
        large.resize(length);
        out = large.data();
    }
    size_t n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const auto* end = p + length;
    while (p < end) {
        wxUint32 c = *p++;
        // The lead byte's range gives the length: F0 and above means four bytes, E0 three, C0 two,
        // anything else one.
        if (c >= 0xF0) {
            c = ((c & 0x07) << 18) | ((p[0] & 0x3Fu) << 12) | ((p[1] & 0x3Fu) << 6) |
                (p[2] & 0x3Fu);
            p += 3;
        } else if (c >= 0xE0) {
            c = ((c & 0x0F) << 12) | ((p[0] & 0x3Fu) << 6) | (p[1] & 0x3Fu);
            p += 2;
        } else if (c >= 0xC0) {
            c = ((c & 0x1F) << 6) | (p[0] & 0x3Fu);
            p += 1;
        }
        out[n++] = static_cast<wchar_t>(c);
    }
    return wxString(out, n);
}

std::pair<const char*, size_t> TreeItemStore::TextSpan(Index item, int column) const {
    const Node& node = m_nodes[item];
    // A negative column or an item without texts gives a null span, and so does a column past the
    // block's count; Text turns each of these into an empty string.
    if (node.text == kNoText || column < 0)
        return {nullptr, 0};
    const char* p = m_texts.data() + node.text;
    const size_t columns = GetVarint(p);
    for (size_t i = 0; i < columns; ++i) {
        const size_t length = GetVarint(p);
        if (i == static_cast<size_t>(column))
            return {p, length};
        p += length;
    }
    return {nullptr, 0};
}

wxString TreeItemStore::Text(Index item, int column) const {
    const auto [utf8, length] = TextSpan(item, column);
    return Decode(utf8, length);
}

// UTF-8 bytes compared as unsigned values order like the characters they encode.
int TreeItemStore::CompareText(Index a, Index b, int column) const {
    const auto [textA, lengthA] = TextSpan(a, column);
    const auto [textB, lengthB] = TextSpan(b, column);
    // A missing text compares as empty. When the leading bytes are equal the shorter text comes
    // first, so "ab" sorts before "abc".
    const int order = std::memcmp(textA == nullptr ? "" : textA, textB == nullptr ? "" : textB,
                                  std::min(lengthA, lengthB));
    if (order != 0)
        return order < 0 ? -1 : 1;
    return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
}

void TreeItemStore::SetData(Index item, wxTreeItemData* data) {
    // A null pointer deletes the item's data. Otherwise the store owns the data from now on,
    // deletes any data it replaces, and gives the data its id.
    if (data == nullptr) {
        m_data.erase(item);
        return;
    }
    data->SetId(ToId(item));
    m_data[item].reset(data);
}

wxTreeItemData* TreeItemStore::Data(Index item) const {
    const auto found = m_data.find(item);
    return found == m_data.end() ? nullptr : found->second.get();
}

void TreeItemStore::SetFlag(Index item, uint8_t flag, bool on) {
    if (on)
        m_nodes[item].flags |= flag;
    else
        m_nodes[item].flags &= static_cast<uint8_t>(~flag);
}

void TreeItemStore::SetSelected(Index item, bool selected) {
    // The count changes only when the state really changes, so selecting an item twice counts it
    // once.
    if (IsSelected(item) == selected)
        return;
    SetFlag(item, kSelected, selected);
    if (selected)
        ++m_selectedCount;
    else
        --m_selectedCount;
}

void TreeItemStore::SortChildren(Index item, const std::function<bool(Index, Index)>& less) {
    const Index list = m_nodes[item].children;
    if (list == kNone)
        return;
    std::vector<Index>& children = m_childLists[list];
    // Stable, so children that compare equal keep their current order.
    std::stable_sort(children.begin(), children.end(), less);
}

void TreeItemStore::Walk(Index item, const std::function<bool(Index)>& descend) const {
    // Each stack entry is a child list and the position of the next child to visit.
    std::vector<std::pair<Index, size_t>> stack;
    // Depth-first, each item before its children, using an explicit stack rather than recursion.
    // descend is called for every item reached, and returning false leaves that item's children
    // unvisited.
    auto enter = [&](Index i) {
        if (descend(i) && m_nodes[i].children != kNone)
            stack.emplace_back(m_nodes[i].children, 0);
    };
    enter(item);
    while (!stack.empty()) {
        auto& [list, position] = stack.back();
        if (position == m_childLists[list].size()) {
            stack.pop_back();
            continue;
        }
        // The child is read and position advanced before enter runs, because a push may move the
        // stack and leave the reference dangling.
        enter(m_childLists[list][position++]);
    }
}

size_t TreeItemStore::MemoryBytes() const {
    // Counts capacities rather than sizes, since capacity is what the vectors hold in memory.
    size_t bytes = m_nodes.capacity() * sizeof(Node) + m_texts.capacity() +
                   m_childLists.capacity() * sizeof(std::vector<Index>);
    for (const auto& list : m_childLists)
        bytes += list.capacity() * sizeof(Index);
    return bytes;
}
