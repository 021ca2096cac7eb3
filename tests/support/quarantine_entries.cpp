/*
 * Builds the zip entry plans that the quarantine tests write: each entry gets an encryption and
 * the binary password, and the damage helpers set edit callbacks on the entry's local record or
 * central header. Each helper assigns, rather than adds to, those callbacks, so Utf8Named after
 * WithBadCentralHeader replaces the bad signature edit, and either one after Tampered replaces the
 * data edit.
 */
#include "tests/support/quarantine_entries.h"

#include "tests/archive/fixtures/sample_data.h"

zipfix::EntryPlan Encrypted(zipfix::EntryPlan entry, zipfix::Encryption encryption) {
    entry.encryption = encryption;
    entry.password = zipfix::binary_password();
    return entry;
}

zipfix::EntryPlan Entry(std::string_view name, std::string_view content,
                        zipfix::Encryption encryption, uint16_t method) {
    return Encrypted(zipfix::plain_entry(name, zipfix::bytes_of(content), method), encryption);
}

zipfix::EntryPlan Stored(std::string_view name, std::string_view content,
                         zipfix::Encryption encryption) {
    return Entry(name, content, encryption, zipfix::kStored);
}

zipfix::EntryPlan Tampered(std::string_view name, std::string_view content,
                           zipfix::Encryption encryption, long offset) {
    zipfix::EntryPlan entry = Stored(name, content, encryption);
    entry.edit_local = [offset](zipfix::LocalRecord& record) {
        // A negative offset counts back from the data's end: with 40 bytes of data, kLastByte (-1)
        // gives 39, while kFirstAesDataByte (18) is taken as it is.
        const size_t at = offset < 0 ? record.data.size() + offset : size_t(offset);
        // XOR with 0x20 flips one bit, leaving the length and every other byte unchanged.
        record.data[at] ^= 0x20;
    };
    return entry;
}

zipfix::EntryPlan WithBadCentralHeader(zipfix::EntryPlan entry) {
    entry.edit_central = [](zipfix::CentralHeader& header) { header.signature = 0; };
    return entry;
}

zipfix::EntryPlan Utf8Named(zipfix::EntryPlan entry) {
    entry.edit_central = [](zipfix::CentralHeader& header) {
        header.flags |= zipfix::kFlagUtf8Name;
    };
    entry.edit_local = [](zipfix::LocalRecord& record) {
        record.header.flags |= zipfix::kFlagUtf8Name;
    };
    return entry;
}
