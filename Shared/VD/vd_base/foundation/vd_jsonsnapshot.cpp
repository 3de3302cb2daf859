#include "vd_base/foundation/vd_jsonsnapshot.h"

#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"

VD_JSONSnapshot::VD_JSONSnapshot() = default;

VD_JSONSnapshot::~VD_JSONSnapshot() = default;

bool VD_JSONSnapshot::Write(WriteCallback callback)
{
	fWriter.reset();
	auto writer = NewWriter();
	writer->SetInMemoryCopy(true);
	writer->StartObject();
	callback(*writer);
	writer->EndObject();
	fWriter = std::move(writer);
	return true;
}

bool VD_JSONSnapshot::Read(ReadCallback callback)
{
	if (fWriter == nullptr)
		return false;
	auto reader = NewReader();
	reader->SetInMemoryCopy(true);
	reader->SetFileVersion(fVersion);
	reader->SetRevision(0);
	if (!ParseWriterOutput(*reader, *fWriter, nullptr))
		return false;
	callback(*reader);
	fWriter.reset();
	return true;
}

void VD_JSONSnapshot::Assign(const VD_JSONSnapshot& other)
{
	if (&other == this)
		return;
	if (other.fWriter == nullptr) {
		fWriter.reset();
		return;
	}
	auto writer = NewWriter();
	writer->SetInMemoryCopy(true);
	writer->CopyText(*other.fWriter);
	fWriter = std::move(writer);
}

std::unique_ptr<VD_JSONDocWriter> VD_JSONSnapshot::NewWriter() const
{
	return std::make_unique<VD_JSONDocWriter>(false);
}

std::unique_ptr<VD_JSONDocReader> VD_JSONSnapshot::NewReader() const
{
	return std::make_unique<VD_JSONDocReader>();
}
