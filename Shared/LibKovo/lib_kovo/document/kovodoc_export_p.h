#pragma once

class VD_String;

// Shared by the document's export and report files.

// The camera's field of view in degrees: 60 divided by the zoom, kept within 0.25 to 160.
float SceneFieldOfViewDegrees(float zoom);
// The application's version text (the library's own without an application object).
const char* ProgramVersionText();
// The application's name ("Kovo" without an application object).
const char* ProgramName();
// The program's build date as eight digits: year, month, day.
VD_String ProgramBuildDate();
