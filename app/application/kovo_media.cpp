// The application's list of media files this build cannot decode.
#include "application/kovo.h"

#include "application/kovo_unsupportedmedia_p.h"

VD_StringList Kovo::UnsupportedMediaFiles() const
{
	const std::lock_guard hold(fUnsupportedMedia->lock);
	return fUnsupportedMedia->files;
}

void Kovo::AddUnsupportedMediaFile(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return;
	const std::lock_guard hold(fUnsupportedMedia->lock);
	(void)fUnsupportedMedia->files.AddUnique(path);
}

void Kovo::_UnsupportedMediaReported(const char* path)
{
	if (Kovo* app = Instance())
		app->AddUnsupportedMediaFile(path);
}
