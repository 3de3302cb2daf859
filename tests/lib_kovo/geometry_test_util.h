#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_lua/lua/vd_console.h"

#include "lib_kovo/console_capture.h"

// Writes with write (for a document file when projectPath is given, else an in-memory copy), then
// parses the text into reader, whose current value becomes the written object.
inline void JsonRoundTrip(const std::function<void(VD_JSONDocWriter&)>& write,
    VD_JSONDocReader& reader, const char* projectPath = nullptr)
{
	VD_JSONDocWriter writer;
	if (projectPath != nullptr) {
		writer.SetProjectPath(projectPath);
		reader.SetProjectPath(projectPath);
	}
	write(writer);
	ASSERT_TRUE(reader.Parse(writer.OutputText(), writer.OutputLength())) << writer.OutputText();
}

inline std::string JsonText(
    const std::function<void(VD_JSONDocWriter&)>& write, const char* projectPath = nullptr)
{
	VD_JSONDocWriter writer;
	if (projectPath != nullptr)
		writer.SetProjectPath(projectPath);
	write(writer);
	return writer.OutputText();
}

// An in-memory text stream at a file version: written by write, then opened for reading.
class LegacyText {
public:
	explicit LegacyText(int32_t version)
	    : fVersion(version)
	{
		(void)fWriter.OpenForWriting(0);
		fWriter.SetVersion(version);
	}

	VD_MemStream& Writer() { return fWriter; }
	std::string Text() { return std::string(fWriter.Data(), fWriter.Size()); }

	// A reading stream over the text written so far (or over text when given).
	VD_MemStream& Reader(const std::string* text = nullptr)
	{
		fText = text != nullptr ? *text : Text();
		EXPECT_EQ(0, fReader.OpenForReading(fText.data(), static_cast<int32_t>(fText.size())));
		fReader.SetVersion(fVersion);
		return fReader;
	}

private:
	int32_t fVersion;
	VD_MemStream fWriter;
	VD_MemStream fReader;
	std::string fText;
};

// A style block as versions before 27 wrote it (no caps line; tint only from 17).
inline void WriteOldStyleBlock(VD_IoStream& out, int32_t version)
{
	AnimColor fill(VD_ColorVector(1.0f, 1.0f, 1.0f, 1.0f));
	AnimColor line(VD_ColorVector(0.0f, 0.0f, 0.0f, 1.0f));
	out.WriteQuotedString("old");
	out.WriteNewline();
	out.WriteText("true\n");
	fill.WriteLegacy(out, true, false);
	out.WriteText("true 0.01\nfalse\n");
	line.WriteLegacy(out, true, false);
	out.WriteText("\"Brush0x\" true 2.5 0.5 false ");
	if (version >= 17)
		out.WriteText("false ");
	out.WriteText("-1 -1 -1\n");
}

// A fresh folder for one test, removed with its files.
class ScratchDir {
public:
	ScratchDir()
	{
		const char* base = std::getenv("TMPDIR");
		std::string pattern
		    = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/kovo-geom-XXXXXX";
		if (mkdtemp(pattern.data()) != nullptr)
			fPath = pattern;
	}
	~ScratchDir()
	{
		for (const std::string& file : fFiles)
			std::remove(file.c_str());
		if (!fPath.empty())
			std::remove(fPath.c_str());
	}
	ScratchDir(const ScratchDir&) = delete;
	ScratchDir& operator=(const ScratchDir&) = delete;

	std::string File(const char* name)
	{
		fFiles.push_back(fPath + "/" + name);
		return fFiles.back();
	}

private:
	std::string fPath;
	std::vector<std::string> fFiles;
};

// Builds meshes of straight-edged curves for the tests.
class MeshBuilder {
public:
	K_Mesh& Mesh() { return fMesh; }

	int32_t AddPoint(float x, float y)
	{
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(VD_Vector2(x, y), 0);
		point->fPos = VD_Vector2(x, y);
		point->fTempPos = point->fPos;
		fMesh.AddPointObject(std::move(point));
		return fMesh.CountPoints() - 1;
	}

	// A curve through the points with sharp corners (curvature 0); returns its index. The
	// points' curve records are rebuilt.
	int32_t AddCurve(const std::vector<int32_t>& points, bool closed)
	{
		auto curve = std::make_unique<K_Curve>(0);
		for (int32_t id : points)
			curve->AppendPoint(id, 0, 0.0f);
		curve->fClosed = closed;
		fMesh.AddCurve(std::move(curve));
		fMesh.RelinkPointsToCurves();
		return fMesh.CountCurves() - 1;
	}

	// Points at the given corners joined by one curve.
	int32_t AddPolygon(const std::vector<VD_Vector2>& corners, bool closed)
	{
		std::vector<int32_t> ids;
		for (const VD_Vector2& corner : corners)
			ids.push_back(AddPoint(corner.x, corner.y));
		return AddCurve(ids, closed);
	}

private:
	K_Mesh fMesh;
};
