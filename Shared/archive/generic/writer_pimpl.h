#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/generic/writer.h"

namespace generic {

// The public face of a format's writer: its settings.
class writer_pimpl : public writer {
public:
	using writer::writer;

	void set_value_block(const basic::buffer<uint32_t>& values);
	void set_integer(int32_t value);
	void set_compression(const std::vector<writer_settings::compression_entry>& list,
	    int32_t method, int32_t parameter, int32_t level);
	void set_encryption(int32_t value, std::string passphrase,
	    const basic::buffer<writer_settings::encryption_entry>& entries);
	void set_value_pair(int64_t first, int32_t second);
	void set_option(int32_t value);
	void set_labelled_value(int32_t value, std::string label);
	void set_labelled_pair(int32_t first, std::string text, int32_t second);
	void set_option2(int32_t value);
	void set_record(const uint8_t (&record)[16], int64_t value);
	void set_reproducible(bool on);
	void set_flag2(bool on);
	void set_flag3(bool on);
	void set_flag4(bool on);
	void set_flag5(bool on);
	void set_text1(std::string text);
	void set_text2(std::string text);
	void set_text3(std::string text);
};

} // namespace generic
