#include "vd_media/movies/vd_finishfailure.h"

#include <cerrno>
#include <cstring>

VD_String WriteFailureWords(int error)
{
	switch (error) {
	case ENOSPC:
		return VD_String("no space is left on the disk");
	case EDQUOT:
		return VD_String("the disk quota is used up");
	case EFBIG:
		return VD_String("the file grew larger than the system allows");
	default:
		return VD_String(std::strerror(error));
	}
}

VD_String PlacingFailureWords(int error)
{
	return VD_String("the finished file could not be put in place: %s", std::strerror(error));
}

VD_String UnableToFinishText(const char* what, const VD_String& why, const char* path)
{
	return VD_String("Unable to finish the %s (%s): %s", what, why.Buffer(), path);
}
