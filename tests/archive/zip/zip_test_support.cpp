#include "archive/zip/zip_test_support.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "archive/generic/directory.h"
#include "archive/generic/file.h"
#include "archive/generic/fork.h"
#include "archive/nio/filter_input.h"
#include "archive/zip/decoder_interface.h"
#include "archive/zip/reader_interface.h"
#include "archive/zip/writer_interface.h"

namespace zip_test {

void write_archive(nio::output& target, const std::vector<entry>& entries, const options& o)
{
	zip::writer_interface writer(&target);
	writer.set_compression({}, o.method, -1, o.level);
	writer.set_reproducible(o.reproducible);
	writer.start();
	for (const entry& e : entries) {
		if (e.directory) {
			generic::directory d(e.name);
			d.set_modification_time(e.time);
			d.set_attributes(e.attributes);
			writer.put(d);
			continue;
		}
		generic::file f(e.name);
		f.set_modification_time(e.time);
		f.set_attributes(e.attributes);
		writer.put(f);
		generic::fork k(e.name);
		k.set_uncompressed_size(
		    e.size_hint == entry::kFromData ? int64_t(e.data.size()) : e.size_hint);
		writer.put(k);
		generic::element* published = writer.step();
		if (!published || !published->as_fork())
			break;
		archive_test::memory_input data(e.data);
		published->as_fork()->set_stream(&data);
		writer.proceed();
		writer.wait_done();
	}
	writer.step();
	writer.finish();
}

std::string archive_bytes(const std::vector<entry>& entries, const options& o)
{
	archive_test::memory_output out;
	write_archive(out, entries, o);
	return out.fData;
}

void list_archive(nio::input& archive, std::vector<listed>& out, const std::string& passphrase)
{
	zip::reader_interface reader(&archive);
	reader.set_passphrase(passphrase);
	reader.start();
	while (generic::element* e = reader.next()) {
		listed l;
		l.kind = e->kind();
		l.name = e->name();
		if (const generic::item* item = e->as_item()) {
			l.time = item->modification_time();
			l.attributes = item->attributes();
		}
		if (const generic::fork* f = e->as_fork()) {
			l.position = f->position();
			l.compressed_size = f->compressed_size();
			l.uncompressed_size = f->uncompressed_size();
			l.checksum = f->checksum();
		}
		out.push_back(l);
		reader.resume();
	}
	reader.finish();
}

std::vector<listed> list_archive(nio::input& archive)
{
	std::vector<listed> out;
	list_archive(archive, out);
	return out;
}

std::vector<extracted> extract_all(const std::string& archive)
{
	archive_test::memory_input listing(archive);
	archive_test::memory_input decoding(archive);
	zip::decoder_interface decoder(&decoding);
	decoder.begin();
	std::vector<extracted> result;
	for (const listed& l : list_archive(listing)) {
		if (l.kind == generic::element::kDirectory)
			result.push_back({l.name, {}, true});
		if (l.kind != generic::element::kFork)
			continue;
		nio::filter_input* in = decoder.open_item(static_cast<uint64_t>(l.position));
		std::string data;
		char chunk[8192];
		size_t n;
		while ((n = in->read(chunk, sizeof(chunk))) > 0)
			data.append(chunk, n);
		decoder.finish_item();
		result.push_back({l.name, data, false});
	}
	decoder.end();
	return result;
}

} // namespace zip_test
