// The window's listing and extraction of an archive file without the window, for the tests that
// follow a name from the tree to the disk: the ordered tree (a listing failure fails the test),
// its top-level rows, which Ctrl+A selects with everything below them, and the extraction pass
// over the selection that tree items make.
#ifndef ORVANE_TESTS_EXTRACT_SUPPORT_WINDOW_PASSES_H
#define ORVANE_TESTS_EXTRACT_SUPPORT_WINDOW_PASSES_H

#include "browse/archive_tree.h"
#include "extract/selectable_tree.h"

#include <cstdint>
#include <string>
#include <vector>

ArchiveTree ListedTree(const std::string& archivePath);

std::vector<SelectableTree::Item> TopLevelItems(const ArchiveTree& tree);

// Extracts the selected items of `tree` (in tree order) from the archive into `target`, the
// archive password read from a key file beside it ("TARGET.key") that holds `password`. Returns
// what the pass showed, in order; it asks no question.
std::vector<std::string> ExtractSelected(const ArchiveTree& tree,
                                         const std::vector<SelectableTree::Item>& selected,
                                         const std::string& archivePath, const std::string& target,
                                         const std::vector<uint8_t>& password);

#endif
