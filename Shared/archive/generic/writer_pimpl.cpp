#include "archive/generic/writer_pimpl.h"

#include <cstring>

namespace generic {

void writer_pimpl::set_value_block(const basic::buffer<uint32_t>& values)
{
	target_settings().value_block = values;
}

void writer_pimpl::set_integer(int32_t value)
{
	target_settings().integer = value;
}

void writer_pimpl::set_compression(const std::vector<writer_settings::compression_entry>& list,
    int32_t method, int32_t parameter, int32_t level)
{
	writer_settings& s = target_settings();
	s.compression_list = list;
	s.method = method;
	s.parameter = parameter;
	s.level = level;
}

void writer_pimpl::set_encryption(int32_t value, std::string passphrase,
    const basic::buffer<writer_settings::encryption_entry>& entries)
{
	writer_settings& s = target_settings();
	s.encryption = entries;
	s.encryption_value = value;
	s.passphrase = std::move(passphrase);
}

void writer_pimpl::set_value_pair(int64_t first, int32_t second)
{
	target_settings().pair_first = first;
	target_settings().pair_second = second;
}

void writer_pimpl::set_option(int32_t value)
{
	target_settings().option = value;
}

void writer_pimpl::set_labelled_value(int32_t value, std::string label)
{
	target_settings().labelled_value = value;
	target_settings().label = std::move(label);
}

void writer_pimpl::set_labelled_pair(int32_t first, std::string text, int32_t second)
{
	writer_settings& s = target_settings();
	s.labelled_pair_first = first;
	s.labelled_pair_text = std::move(text);
	s.labelled_pair_second = second;
}

void writer_pimpl::set_option2(int32_t value)
{
	target_settings().option2 = value;
}

void writer_pimpl::set_record(const uint8_t (&record)[16], int64_t value)
{
	std::memcpy(target_settings().record, record, sizeof(record));
	target_settings().record_value = value;
}

void writer_pimpl::set_reproducible(bool on)
{
	target_settings().reproducible = on;
}

void writer_pimpl::set_flag2(bool on)
{
	target_settings().flag2 = on;
}

void writer_pimpl::set_flag3(bool on)
{
	target_settings().flag3 = on;
}

void writer_pimpl::set_flag4(bool on)
{
	target_settings().flag4 = on;
}

void writer_pimpl::set_flag5(bool on)
{
	target_settings().flag5 = on;
}

void writer_pimpl::set_text1(std::string text)
{
	target_settings().text1 = std::move(text);
}

void writer_pimpl::set_text2(std::string text)
{
	target_settings().text2 = std::move(text);
}

void writer_pimpl::set_text3(std::string text)
{
	target_settings().text3 = std::move(text);
}

} // namespace generic
