"""Checks of `sequestor list --json` documents by Python's own JSON parser, for the command-line
tests. Run as `list_json_checks.py CHECK LISTING [ARGS...]`; each check prints what the test
compares, and an assertion that fails ends the run with a failure status."""
import json
import os
import sys
import zlib


def entries(listing):
    """Each entry as its path's UTF-8 bytes in hex (so that any byte survives the trip) and its
    uncompressed size."""
    for e in listing['entries']:
        print(e['path'].encode('utf-8').hex(), e['uncompressedSize'])


def tree_archive(listing, archive):
    """The nested tree of the tests, with an entry that declares 5 GiB."""
    paths = [x['path'] for x in listing['entries']]
    assert paths == ['docs/sub/b.bin', 'docs/a.txt', 'node', 'node/inner',
                     '\u041f\u0440\u0438/\u0444.txt', 'big.iso', 'top.txt'], paths
    n = {x['path']: x for x in listing['entries']}
    assert n['node']['uncompressedSize'] == 9
    b = n['big.iso']
    assert b['uncompressedSize'] == 5 << 30, b
    assert b['encryption'] == 'traditional' and b['method'] == 'stored'
    assert b['modified'] == '2025-12-14T09:19:26'
    assert len(b['crc32']) == 8
    assert listing['archive'] == archive and 'archiveBytes' not in listing
    print('ok')


def modified_times(listing, names):
    """Each named entry's time as Python reads it, in the order given (comma-separated)."""
    by = {x['path']: x['modified'] for x in listing['entries']}
    print([by[name] for name in names.split(',')])


def own_sizes(listing, seven_zip_listing):
    """Entries that share a node or hide under a folder, AE-1 and AE-2 entries of ours, and
    7-Zip's AE-2 entry."""
    d = listing['entries']
    assert [(x['path'], x['uncompressedSize']) for x in d] == [
        ('a/b', 6), ('a/b/c', 1), ('a.txt', 5), ('a.txt', 10), ('aes1', 8), ('aes2', 8)], d
    assert d[4]['crc32'] == '%08x' % zlib.crc32(b'crc kept'), d[4]
    assert d[5]['crc32'] is None, d[5]
    with open(seven_zip_listing, encoding='utf-8') as document:
        s = json.load(document)['entries']
    assert s[0]['encryption'] == 'winzip-aes' and s[0]['crc32'] is None, s
    print('ok')


def archive_path(listing, archive):
    """Whether the archive's path reads as text with U+FFFD and as exact bytes."""
    path = os.fsencode(archive)
    print(listing['archive'] == path.decode('utf-8', 'replace'),
          bytes.fromhex(listing['archiveBytes']) == path)


CHECKS = {
    'entries': entries,
    'tree-archive': tree_archive,
    'modified-times': modified_times,
    'own-sizes': own_sizes,
    'archive-path': archive_path,
}

if __name__ == '__main__':
    with open(sys.argv[2], encoding='utf-8') as document:
        CHECKS[sys.argv[1]](json.load(document), *sys.argv[3:])
