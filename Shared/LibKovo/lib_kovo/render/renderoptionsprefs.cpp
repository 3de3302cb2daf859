#include "lib_kovo/render/renderoptionsprefs.h"

#include <ctime>

#include "vd_base/foundation/vd_message.h"

namespace {

void RenderOptionsPrefsStamp(VD_Message& message)
{
	const VD_String now("%lld", static_cast<long long>(std::time(nullptr)));
	message.Set(RenderOptionsPrefs::kLastUpdateKey, now.Buffer());
}

} // namespace

RenderOptionsPrefs::RenderOptionsPrefs(const char* folder)
{
	if (folder == nullptr)
		return;
	fPath.Set(folder);
	// Append gives an empty folder the bare name and adds no second separator.
	fPath.Append(kFileName);
}

RenderOptionsPrefs::~RenderOptionsPrefs() = default;

void RenderOptionsPrefs::HandleMessage(VD_Message*)
{
}

bool RenderOptionsPrefs::Load(VD_Message& message)
{
	if (fPath.IsEmpty())
		return false;
	message.ClearKeys();
	fUnreadable = false;
	if (fPath.Exists() && !message.LoadFromFile(fPath.Buffer()))
		fUnreadable = true;
	RenderOptionsPrefsStamp(message);
	return true;
}

int32_t RenderOptionsPrefs::Save(VD_Message& message)
{
	if (fPath.IsEmpty())
		return kNoPath;
	RenderOptionsPrefsStamp(message);
	// Another process may own keys in the file that a failed read did not bring in.
	if (fUnreadable && fPath.Exists())
		return kNotSaved;
	return message.SaveToFile(fPath.Buffer()) ? 0 : kNotSaved;
}

VD_String RenderOptionsPrefs::DefaultConfigurationName()
{
	VD_Message message;
	VD_String name;
	if (Load(message))
		(void)message.FindString(kDefaultConfigKey, name);
	return name;
}
