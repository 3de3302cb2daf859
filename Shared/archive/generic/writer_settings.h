#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/basic/buffer.h"

namespace generic {

// The settings a writer's face can be given. The zip writer reads only the
// compression triple, the encryption passphrase and entries, and the
// reproducible-output flag; the rest are kept as given.
struct writer_settings {
	struct compression_entry {
		int32_t method;
		int32_t parameter;
		int32_t level;
	};
	struct encryption_entry {
		int32_t kind;
		int32_t key_length;
	};

	basic::buffer<uint32_t> value_block;
	int32_t integer = -1;

	std::vector<compression_entry> compression_list;
	int32_t method = -1;
	int32_t parameter = -1;
	int32_t level = -1;
	int32_t compression_extra = -1;

	int32_t encryption_value = 0;
	std::string passphrase;
	basic::buffer<encryption_entry> encryption;

	int64_t pair_first = -1;
	int32_t pair_second = -1;
	int32_t option = -1;
	int32_t labelled_value = -1;
	std::string label = "generic";
	int32_t labelled_pair_first = -1;
	std::string labelled_pair_text;
	int32_t labelled_pair_second = -1;
	int32_t option2 = -1;
	uint8_t record[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
	int64_t record_value = 0;

	bool reproducible = false;
	bool flag2 = false;
	bool flag3 = false;
	bool flag4 = false;
	bool flag5 = false;
	std::string text1;
	std::string text2;
	std::string text3;
};

} // namespace generic
