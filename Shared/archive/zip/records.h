#pragma once

#include <cstddef>
#include <cstdint>

namespace nio {
class input;
class output;
} // namespace nio

namespace zip {

struct item_header;
struct end_header;
struct data_descriptor;

// Record signatures.
inline constexpr uint32_t kLocalSignature = 0x04034B50;
inline constexpr uint32_t kCentralSignature = 0x02014B50;
inline constexpr uint32_t kDescriptorSignature = 0x08074B50;
inline constexpr uint32_t kSpanningSignature = 0x30304B50;
inline constexpr uint32_t kDigitalSignature = 0x05054B50;
inline constexpr uint32_t kEndSignature = 0x06054B50;
inline constexpr uint32_t kZip64EndSignature = 0x06064B50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

// Compression method codes.
inline constexpr int32_t kStored = 0;
inline constexpr int32_t kShrink = 1;
inline constexpr int32_t kReduce1 = 2;
inline constexpr int32_t kReduce4 = 5;
inline constexpr int32_t kImplode = 6;
inline constexpr int32_t kDeflate = 8;
inline constexpr int32_t kDeflate64 = 9;
inline constexpr int32_t kDcl = 10;
inline constexpr int32_t kBzip2 = 12;
inline constexpr int32_t kPpmd = 98;

// Deflate's history window, in bits, for deflate and deflate64.
inline constexpr int kDeflateExtent = 15;
inline constexpr int kDeflate64Extent = 16;

// The WinZip AES password verifier and authentication code, in bytes.
inline constexpr size_t kVerifier = 2;
inline constexpr size_t kAuthenticationCode = 10;

// The largest size a field of 32 bits holds; past it the zip64 fields hold it.
inline constexpr uint64_t kMax32 = 0xFFFFFFFF;

// The attribute bits kept from and written to an item's external attributes.
inline constexpr uint32_t kAttributeMask = 0x37;

// Extra field ids.
inline constexpr uint16_t kZip64Field = 0x0001;
inline constexpr uint16_t kStrongEncryptionField = 0x0017;
inline constexpr uint16_t kAesField = 0x9901;
inline constexpr uint16_t kUnicodeNameField = 0xA2A2;

// DOS date (high word) and time (low word) in local time, and back.
uint32_t dos_date_time(int64_t time);
int64_t time_from_dos(uint16_t date, uint16_t time);

void read_item_header(nio::input& source, item_header& header);
void read_item_name(nio::input& source, item_header& header, uint32_t length);
void read_item_extra(nio::input& source, item_header& header, uint32_t length);

void write_item_fields(nio::output& target, item_header& header, bool local);
void write_item_name(nio::output& target, const item_header& header);
void write_local_header(nio::output& target, item_header& header);
void write_central_header(nio::output& target, item_header& header);
// The bytes a local header of this record takes.
uint64_t local_header_length(const item_header& header);

// Answers the position of the end record, or of the zip64 end record when one is used.
uint64_t locate_end_header(nio::input& source, end_header& end);
void read_end_header(nio::input& source, end_header& end);
uint64_t read_zip64_end_locator(nio::input& source, end_header& end);
void read_zip64_end_header(nio::input& source, end_header& end);
void write_end_headers(nio::output& target, const end_header& end);

// The signature is optional; zip64 descriptors carry 8-byte sizes.
void read_data_descriptor(nio::input& source, data_descriptor& descriptor, bool zip64);
void write_data_descriptor(nio::output& target, const data_descriptor& descriptor, bool zip64);

} // namespace zip
