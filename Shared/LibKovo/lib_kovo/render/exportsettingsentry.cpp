#include "lib_kovo/render/exportsettingsentry.h"

#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_base/foundation/vd_statics.h"

namespace {

constexpr const char* kSettingsKey = "export_settings";

} // namespace

ExportSettingsEntry::ExportSettingsEntry() = default;

ExportSettingsEntry::ExportSettingsEntry(const ExportSettings& exportSettings)
    : exportTime(CurrentTimeText())
    , settings(exportSettings)
    , valid(true)
{
	exportTime.TrimLeft();
	exportTime.TrimRight();
}

ExportSettingsEntry::ExportSettingsEntry(const ExportSettingsEntry& other)
    : exportTime(other.exportTime)
    , settings(other.settings)
    , valid(other.valid)
{
}

ExportSettingsEntry& ExportSettingsEntry::operator=(const ExportSettingsEntry& other)
{
	Assign(other);
	return *this;
}

ExportSettingsEntry::~ExportSettingsEntry() = default;

void ExportSettingsEntry::Assign(const ExportSettingsEntry& other)
{
	if (&other == this)
		return;
	exportTime = other.exportTime;
	settings.Assign(other.settings);
	valid = other.valid;
}

void ExportSettingsEntry::Write(VD_JSONWriter& writer) const
{
	writer.StartObject(kSettingsKey);
	writer.String("export_time", exportTime.Buffer());
	settings.Write(writer);
	writer.EndObject();
}

bool ExportSettingsEntry::Read(VD_JSONReader& reader, bool required)
{
	if (required)
		reader.MemberValue(kSettingsKey, true);
	return reader.WithObjectMember(kSettingsKey, [&] {
		reader.GetValueText("export_time", exportTime, false);
		settings.Read(reader);
		valid = true;
		return true;
	});
}
