#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/k_curve.h"
#include "lib_kovo/k_mesh.h"
#include "lib_kovo/k_point.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_lua/lua/vd_console.h"

// Helpers of the curve and mesh tests.
namespace mesh_test {

// Collects the script console's lines while alive.
class Console {
public:
	Console() { SetConsoleSink(&Console::_Sink, this); }
	~Console() { SetConsoleSink(nullptr, nullptr); }
	Console(const Console&) = delete;
	Console& operator=(const Console&) = delete;

	bool Saw(const char* text) const
	{
		for (const std::string& line : fLines) {
			if (line == text)
				return true;
		}
		return false;
	}

private:
	static void _Sink(const char* text, bool, void* cookie)
	{
		static_cast<Console*>(cookie)->fLines.push_back(text);
	}

	std::vector<std::string> fLines;
};

// Writes an in-memory copy with write and parses it into reader.
inline void JsonRoundTrip(
    const std::function<void(VD_JSONDocWriter&)>& write, VD_JSONDocReader& reader)
{
	VD_JSONDocWriter writer;
	write(writer);
	ASSERT_TRUE(ParseWriterOutput(reader, writer, nullptr)) << writer.OutputText();
}

// Older-format text at a file version: written through Writer, read back through Reader.
class Text {
public:
	explicit Text(int32_t version)
	    : fVersion(version)
	{
		(void)fWriter.OpenForWriting(0);
		fWriter.SetVersion(version);
	}

	VD_MemStream& Writer() { return fWriter; }
	std::string Written() { return std::string(fWriter.Data(), size_t(fWriter.Size())); }

	// Over the text written so far, or over other when given.
	VD_MemStream& Reader(const std::string* other = nullptr)
	{
		fText = other != nullptr ? *other : Written();
		fReader = std::make_unique<VD_MemStream>();
		EXPECT_EQ(0, fReader->OpenForReading(fText.data(), int32_t(fText.size())));
		fReader->SetVersion(fVersion);
		return *fReader;
	}

private:
	int32_t fVersion;
	VD_MemStream fWriter;
	std::unique_ptr<VD_MemStream> fReader;
	std::string fText;
};

// Points and straight-cornered curves (curvature 0) in one mesh.
class Builder {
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

} // namespace mesh_test
