// Reading the archive's current entry to its end: the archive password from the provider, the
// entry opened, decrypted and decompressed piece by piece into a sink, and its integrity checked
// at the end. Shared by the extraction, which writes the pieces, and the check of an archive,
// which only reads them.
#ifndef ORVANE_EXTRACT_ENTRY_DATA_H
#define ORVANE_EXTRACT_ENTRY_DATA_H

#include "browse/pass_failure.h"
#include "extract/entry_data_sink.h"

#include <cstddef>
#include <memory>

struct archive_handle;
class ProgressMeter;

enum class EntryOutcome {
    written,   // every byte went to the sink and the entry passed its check
    kept,      // the user declined to overwrite the file at its place
    failed,    // what the failure leaves behind is the caller's to say
    cancelled, // the user stopped the pass
};

struct EntryDataResult {
    EntryOutcome outcome;
    PassFailure failure; // kind, reader result and system error; the caller names the entry
};

// The pieces between the reader and the sink: large, so a large entry costs few calls; one
// buffer serves a whole pass. It has two halves in turn, so that a piece given to the sink stays
// as it is while the next one is read.
class EntryDataBuffer {
public:
    static constexpr size_t kSize = 256 * 1024;
    EntryDataBuffer() : m_bytes(new unsigned char[2 * kSize]) {}
    unsigned char* Bytes() { return m_bytes.get() + (m_second ? kSize : 0); }
    void Turn() { m_second = !m_second; }

private:
    std::unique_ptr<unsigned char[]> m_bytes;
    bool m_second = false;
};

// A pass asks the provider for the password for every entry; while this lives the provider
// reads the key file once and keeps the bytes in locked memory, wiped when it goes.
class PasswordHold {
public:
    PasswordHold();
    ~PasswordHold();
    PasswordHold(const PasswordHold&) = delete;
    PasswordHold& operator=(const PasswordHold&) = delete;
};

// The password is asked for anew for this entry.
EntryDataResult ReadEntryData(archive_handle* archive, EntryDataSink& sink, EntryDataBuffer& buffer,
                              ProgressMeter& progress);

#endif
