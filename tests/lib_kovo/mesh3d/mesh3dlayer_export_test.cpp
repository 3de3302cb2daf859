// The 3D layer's OBJ with MTL and POV-Ray scene exports, checked by reading them back and, when
// installed, by assimp and POV-Ray themselves.
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "support/skip_missing.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/meshlayer_test_util.h"

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/media/media_temp_dir.h"

namespace {

constexpr int32_t kExportOBJ = 1;
constexpr int32_t kExportPOVRay = 2;

// A unit cube of 8 points and 6 four-corner faces, with normals and edges.
void AddExportCube(K_Mesh3D& mesh)
{
	for (int32_t i = 0; i < 8; i++)
		mesh.AddPoint(VD_Vector3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
	mesh.AddFace(0, 2, 3, 1);
	mesh.AddFace(4, 5, 7, 6);
	mesh.AddFace(0, 1, 5, 4);
	mesh.AddFace(2, 6, 7, 3);
	mesh.AddFace(0, 4, 6, 2);
	mesh.AddFace(1, 3, 7, 5);
	mesh.RebuildNormals(true);
	mesh.RebuildEdgeList();
}

std::string ExportText(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

std::vector<std::string> ExportLines(const std::string& text)
{
	std::vector<std::string> lines;
	std::stringstream in(text);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

int32_t CountStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
	int32_t count = 0;
	for (const std::string& line : lines)
		count += line.rfind(prefix, 0) == 0 ? 1 : 0;
	return count;
}

// The output of a command run without a shell's help for the arguments; "" when it cannot run.
std::string ExportToolOutput(const std::string& command, int32_t& status)
{
	status = -1;
	std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
	if (pipe == nullptr)
		return "";
	std::string output;
	char buffer[512];
	while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
		output += buffer;
	status = pclose(pipe);
	return output;
}

bool ExportToolInstalled(const char* name)
{
	for (const char* folder : {"/usr/bin/", "/usr/local/bin/"}) {
		if (std::filesystem::exists(std::string(folder) + name))
			return true;
	}
	return false;
}

class Mesh3DExportTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RecordMainThread();
		fDocument.SetShape(160, 120);
	}

	Mesh3DLayer* AddModel(const char* name)
	{
		auto owned = std::make_unique<Mesh3DLayer>();
		Mesh3DLayer* layer = owned.get();
		layer->SetName(name);
		fDocument.AddLayer(std::move(owned));
		return layer;
	}

	// The document's scene export of one kind into the file.
	void Export(const std::string& path, int32_t kind)
	{
		VD_FileStream stream;
		ASSERT_EQ(stream.Open(path.c_str(), "w"), 0);
		VD_Message options;
		fDocument.ExportScene(stream, kind, &options);
		ASSERT_TRUE(stream.Close());
	}

	MediaTempDir fDir;
	KovoDoc fDocument;
};

} // namespace

TEST_F(Mesh3DExportTest, TwoLayersShareOneMaterialFileAndCountOnFromEachOther)
{
	Mesh3DLayer* first = AddModel("My Model");
	AddExportCube(*first->Mesh());
	first->Mesh()->CreateNewMaterial("Wood 2")->fColor = rgb_color {255, 0, 0, 255};
	Mesh3DLayer* second = AddModel("Second");
	K_Mesh3D& triangle = *second->Mesh();
	triangle.AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	triangle.AddPoint(VD_Vector3(1.0f, 0.0f, 0.0f));
	triangle.AddPoint(VD_Vector3(0.0f, 1.0f, 0.0f));
	triangle.SetCurMaterial(0);
	triangle.AddFace(0, 1, 2);
	triangle.RebuildNormals(true);

	const std::string path = fDir.File("scene.obj");
	Export(path, kExportOBJ);
	const std::vector<std::string> lines = ExportLines(ExportText(path));
	EXPECT_EQ(CountStarting(lines, "mtllib "), 1);
	EXPECT_EQ(lines.front(), "mtllib scene.mtl");
	EXPECT_EQ(CountStarting(lines, "v "), 11);
	EXPECT_EQ(CountStarting(lines, "vn "), 11);
	EXPECT_EQ(CountStarting(lines, "f "), 7);
	EXPECT_EQ(lines.back(), "f 9//9 10//10 11//11");
	EXPECT_EQ(CountStarting(lines, "g My Model"), 1);
	EXPECT_EQ(CountStarting(lines, "usemtl Second_"), 1);

	const std::string materials = ExportText(fDir.File("scene.mtl"));
	EXPECT_NE(materials.find("newmtl MyModel_Wood2\nNs 100\nKa 0 0 0\nKs 1 1 1\nKd 1.000000 "
	                         "0.000000 0.000000\n"),
	    std::string::npos)
	    << materials;
	EXPECT_NE(materials.find("newmtl Second_"), std::string::npos) << materials;

	// The program's own importer reads the same model back.
	K_Mesh3D back;
	back.ImportOBJ(path.c_str());
	EXPECT_EQ(back.CountPoints(), 11);
	EXPECT_EQ(back.CountFaces(), 7);
	EXPECT_EQ(back.CountNormals(), 11);
	EXPECT_GE(back.CountMaterials(), 3);

	if (!ExportToolInstalled("assimp"))
		KOVO_SKIP_MISSING() << "assimp (assimp-utils) is not installed";
	int32_t status = -1;
	const std::string output = ExportToolOutput("assimp info '" + path + "'", status);
	EXPECT_EQ(status, 0) << output;
	EXPECT_NE(output.find("Vertices"), std::string::npos) << output;
}

TEST_F(Mesh3DExportTest, TheMaterialFileTakesFileNamesOnly)
{
	Mesh3DLayer* layer = AddModel("Model");
	AddExportCube(*layer->Mesh());
	K_Material3D* wood = layer->Mesh()->CreateNewMaterial("wood");
	wood->SetTexturePathText("C:\\tex\\wood.png");
	wood->SetOpacityPathText("/somewhere/else/mask.png");
	layer->Mesh()->Face(0)->matID = 1;
	const std::string path = fDir.File("scene.obj");
	Export(path, kExportOBJ);
	const std::string materials = ExportText(fDir.File("scene.mtl"));
	EXPECT_NE(materials.find("map_Kd wood.png\n"), std::string::npos) << materials;
	EXPECT_NE(materials.find("map_D mask.png\n"), std::string::npos) << materials;
	EXPECT_EQ(materials.find("tex"), std::string::npos) << materials;
	EXPECT_FALSE(std::filesystem::exists(fDir.File("wood.png")));

	const std::string pov = fDir.File("scene.pov");
	Export(pov, kExportPOVRay);
	EXPECT_NE(ExportText(pov).find("pigment { image_map { \"wood.png\" } }"), std::string::npos);
}

TEST_F(Mesh3DExportTest, AnOutputWithoutExtensionKeepsItsMaterialFileInItsFolder)
{
	AddExportCube(*AddModel("Model")->Mesh());
	std::filesystem::create_directories(fDir.File("my.dir"));
	fDir.Write("my.mtl", "keep");
	const std::string path = fDir.File("my.dir/scene");
	Export(path, kExportOBJ);
	EXPECT_EQ(ExportText(fDir.File("my.mtl")), "keep");
	EXPECT_TRUE(std::filesystem::exists(fDir.File("my.dir/scene.mtl")));
	EXPECT_EQ(ExportLines(ExportText(path)).front(), "mtllib scene.mtl");
}

TEST_F(Mesh3DExportTest, FaceLinesNameNormalsOnlyWhenTheLayerWroteSome)
{
	Mesh3DLayer* bare = AddModel("Bare");
	K_Mesh3D& mesh = *bare->Mesh();
	mesh.AddPoint(VD_Vector3(0.0f, 0.0f, 0.0f));
	mesh.AddPoint(VD_Vector3(1.0f, 0.0f, 0.0f));
	mesh.AddPoint(VD_Vector3(0.0f, 1.0f, 0.0f));
	mesh.AddTexturePoint(VD_Vector2(0.0f, 0.25f));
	mesh.AddFace(0, 1, 2);
	mesh.AddFaceWithTexture(0, 1, 2);
	Mesh3DLayer* lit = AddModel("Lit");
	AddExportCube(*lit->Mesh());

	VD_FileStream stream;
	const std::string path = fDir.File("scene.obj");
	ASSERT_EQ(stream.Open(path.c_str(), "w"), 0);
	VD_Message options;
	fDocument.ExportScene(stream, kExportOBJ, &options);
	ASSERT_TRUE(stream.Close());
	const std::vector<std::string> lines = ExportLines(ExportText(path));
	EXPECT_EQ(CountStarting(lines, "vn "), 8);
	EXPECT_EQ(CountStarting(lines, "vt 0 -0.25"), 1);
	// The textured face names texture points 2 and 3, which are not there: it is written
	// without texture indices.
	EXPECT_EQ(CountStarting(lines, "f 1 2 3"), 2);
	EXPECT_EQ(CountStarting(lines, "f 1/"), 0);
	// The cube's normals count from 1: the first layer wrote none.
	EXPECT_EQ(CountStarting(lines, "f 4//1 6//3 7//4 5//2"), 1);
	EXPECT_EQ(options.GetInt("ptBase"), 12);
	EXPECT_EQ(options.GetInt("normBase"), 9);
	EXPECT_EQ(options.GetInt("texBase"), 2);

	K_Mesh3D back;
	back.ImportOBJ(path.c_str());
	EXPECT_EQ(back.CountPoints(), 11);
	EXPECT_EQ(back.CountFaces(), 8);
}

TEST_F(Mesh3DExportTest, FacesNamingMissingTextureOrNormalIndicesReadBackValid)
{
	Mesh3DLayer* layer = AddModel("Damaged");
	K_Mesh3D& mesh = *layer->Mesh();
	AddExportCube(mesh);
	for (int32_t i = 0; i < 4; i++)
		mesh.AddTexturePoint(VD_Vector2(i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f));
	// Faces 0 and 1 name texture points; face 1's last one was removed. Face 2 names a normal
	// past the list, face 3 a negative texture point.
	K_Face3D textured = *mesh.Face(0);
	textured.t1 = 0, textured.t2 = 1, textured.t3 = 3, textured.t4 = 2;
	K_Face3D removedTexture = *mesh.Face(1);
	removedTexture.t1 = 0, removedTexture.t2 = 1, removedTexture.t3 = 2, removedTexture.t4 = 4;
	K_Face3D farNormal = *mesh.Face(2);
	farNormal.n3 = mesh.CountNormals() + 5;
	K_Face3D negativeTexture = *mesh.Face(3);
	negativeTexture.t1 = 0, negativeTexture.t2 = -1, negativeTexture.t3 = 1, negativeTexture.t4 = 2;
	for (const K_Face3D& face : {textured, removedTexture, farNormal, negativeTexture})
		mesh.AppendFace(face);

	const std::string path = fDir.File("damaged.obj");
	Export(path, kExportOBJ);
	const std::vector<std::string> lines = ExportLines(ExportText(path));

	// An independent reading: every index of every face names a line of its kind, and a face's
	// corners all have the same form.
	const int32_t counts[3] = {CountStarting(lines, "v "), CountStarting(lines, "vt "),
	    CountStarting(lines, "vn ")};
	int32_t faces = 0;
	for (const std::string& line : lines) {
		if (line.rfind("f ", 0) != 0)
			continue;
		SCOPED_TRACE(line);
		faces++;
		std::stringstream corners(line.substr(2));
		std::string form;
		int32_t cornerCount = 0;
		for (std::string corner; corners >> corner; cornerCount++) {
			std::string shape;
			size_t start = 0;
			for (int32_t part = 0; part < 3 && start <= corner.size(); part++) {
				const size_t slash = corner.find('/', start);
				const std::string number
				    = corner.substr(start, slash == std::string::npos ? std::string::npos
				                                                      : slash - start);
				shape += number.empty() ? "-" : "n";
				if (!number.empty()) {
					const int32_t index = std::stoi(number);
					EXPECT_GE(index, 1);
					EXPECT_LE(index, counts[part]);
				}
				if (slash == std::string::npos)
					break;
				start = slash + 1;
			}
			if (cornerCount == 0)
				form = shape;
			EXPECT_EQ(shape, form);
		}
		EXPECT_GE(cornerCount, 3);
	}
	EXPECT_EQ(faces, 10);
	EXPECT_EQ(CountStarting(lines, "f 1/1/"), 1);

	// Our own reader takes every face with its texture where it had one.
	K_Mesh3D back;
	back.ImportOBJ(path.c_str());
	EXPECT_EQ(back.CountPoints(), 8);
	ASSERT_EQ(back.CountFaces(), 10);
	int32_t texturedBack = 0;
	for (int32_t f = 0; f < back.CountFaces(); f++) {
		const K_Face3D& face = *back.Face(f);
		EXPECT_TRUE(back.IsFaceUsable(face));
		texturedBack += face.t1 >= 0 ? 1 : 0;
	}
	EXPECT_EQ(texturedBack, 1);

	// And Python's reading, where Python is at hand.
	if (!ExportToolInstalled("python3"))
		KOVO_SKIP_MISSING() << "python3 is not installed";
	const std::string script = fDir.File("check_obj.py");
	{
		std::ofstream out(script);
		out << "import sys\n"
		       "counts = {'v': 0, 'vt': 0, 'vn': 0}\n"
		       "faces = []\n"
		       "for line in open(sys.argv[1]):\n"
		       "    parts = line.split()\n"
		       "    if parts and parts[0] in counts:\n"
		       "        counts[parts[0]] += 1\n"
		       "    elif parts and parts[0] == 'f':\n"
		       "        faces.append(parts[1:])\n"
		       "for face in faces:\n"
		       "    forms = set()\n"
		       "    for corner in face:\n"
		       "        fields = corner.split('/')\n"
		       "        forms.add(tuple(bool(x) for x in fields))\n"
		       "        for kind, text in zip(('v', 'vt', 'vn'), fields):\n"
		       "            if text and not 1 <= int(text) <= counts[kind]:\n"
		       "                sys.exit('bad index %s in %s' % (text, face))\n"
		       "    if len(forms) != 1 or len(face) < 3:\n"
		       "        sys.exit('bad face %s' % face)\n"
		       "print(len(faces))\n";
	}
	int32_t status = -1;
	const std::string output = ExportToolOutput("python3 '" + script + "' '" + path + "'", status);
	EXPECT_EQ(status, 0) << output;
	EXPECT_EQ(output, "10\n");
}

TEST_F(Mesh3DExportTest, APovRayCubeHasTwelveTriangles)
{
	Mesh3DLayer* layer = AddModel("Cube");
	AddExportCube(*layer->Mesh());
	layer->Mesh()->SetDefaultColor(rgb_color {255, 128, 0, 255});
	const std::string path = fDir.File("scene.pov");
	Export(path, kExportPOVRay);
	const std::string text = ExportText(path);
	const std::vector<std::string> lines = ExportLines(text);
	EXPECT_NE(text.find("mesh2 {\n\tvertex_vectors {\n\t\t8,\n"), std::string::npos) << text;
	EXPECT_NE(text.find("\tface_indices {\n\t\t12,\n"), std::string::npos) << text;
	EXPECT_NE(text.find("\tnormal_indices {\n\t\t12,\n"), std::string::npos) << text;
	EXPECT_EQ(text.find("uv_vectors"), std::string::npos);
	EXPECT_EQ(text.find("uv_mapping"), std::string::npos);
	EXPECT_NE(text.find("pigment { color rgb <1.000000, 0.501961, 0.000000> }"), std::string::npos);
	int32_t triangles = 0;
	bool inFaces = false;
	for (const std::string& line : lines) {
		if (line.find("face_indices {") != std::string::npos)
			inFaces = true;
		else if (inFaces && line.find('}') != std::string::npos)
			inFaces = false;
		else if (inFaces && line.find('<') != std::string::npos)
			triangles++;
	}
	EXPECT_EQ(triangles, 12);

	if (!ExportToolInstalled("povray"))
		KOVO_SKIP_MISSING() << "povray is not installed";
	int32_t status = -1;
	const std::string output = ExportToolOutput("cd '" + std::string(fDir.File("")) + "' && povray "
	        "+Iscene.pov +Oscene.png +FN +W80 +H60 -D -V +A0.3 Display=off",
	    status);
	EXPECT_EQ(status, 0) << output;
	const std::string png = fDir.File("scene.png");
	ASSERT_TRUE(std::filesystem::exists(png)) << output;
	EXPECT_GT(std::filesystem::file_size(png), 100u);
}

TEST_F(Mesh3DExportTest, NothingIsWrittenForAnEditOnlyLayerOrAStreamBeingRead)
{
	Mesh3DLayer* layer = AddModel("Model");
	AddExportCube(*layer->Mesh());
	EXPECT_TRUE(layer->SupportsExportPass(kExportOBJ));
	EXPECT_TRUE(layer->SupportsExportPass(kExportPOVRay));
	EXPECT_FALSE(layer->SupportsExportPass(3));
	EXPECT_FALSE(layer->SupportsExportPass(6));

	const std::string path = fDir.File("scene.obj");
	layer->SetEditOnly(true);
	{
		VD_FileStream stream;
		ASSERT_EQ(stream.Open(path.c_str(), "w"), 0);
		VD_Message options;
		layer->ExportPass(stream, kExportOBJ, options);
		ASSERT_TRUE(stream.Close());
		EXPECT_FALSE(options.HasKey("ptBase"));
	}
	EXPECT_EQ(ExportText(path), "");
	layer->SetEditOnly(false);
	VD_FileStream reading;
	ASSERT_EQ(reading.Open(path.c_str(), "rb"), 0);
	VD_Message options;
	layer->ExportOBJ(reading, options);
	layer->ExportPOVRay(reading, options);
	EXPECT_FALSE(options.HasKey("ptBase"));
	EXPECT_FALSE(std::filesystem::exists(fDir.File("scene.mtl")));
}

TEST_F(Mesh3DExportTest, AVectorLayersThreeDVersionWritesUnderTheVectorLayersName)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* vector = owned.get();
	vector->SetName("Logo Shape");
	fDocument.AddLayer(std::move(owned));
	K_Mesh& shapes = *vector->Mesh();
	K_Shape* shape = AddMeshShape(shapes,
	    AddMeshPolygon(shapes,
	        {VD_Vector2(-0.5f, -0.5f), VD_Vector2(0.5f, -0.5f), VD_Vector2(0.5f, 0.5f),
	            VD_Vector2(-0.5f, 0.5f)},
	        true),
	    true);
	shape->f3DThickness.SetValue(0, 0.25f);
	shape->f3DThickness.SetCurValue(0.25f);
	vector->f3DMode = VECTOR3D_EXTRUDE;
	ASSERT_TRUE(vector->SupportsExportPass(kExportOBJ));

	const std::string path = fDir.File("logo.obj");
	Export(path, kExportOBJ);
	const std::vector<std::string> lines = ExportLines(ExportText(path));
	EXPECT_EQ(CountStarting(lines, "g Logo Shape"), 1);
	EXPECT_GT(CountStarting(lines, "v "), 7);
	EXPECT_GT(CountStarting(lines, "f "), 5);
	EXPECT_NE(ExportText(fDir.File("logo.mtl")).find("newmtl LogoShape_"), std::string::npos);

	const std::string pov = fDir.File("logo.pov");
	Export(pov, kExportPOVRay);
	EXPECT_NE(ExportText(pov).find("mesh2 {"), std::string::npos);
}

TEST_F(Mesh3DExportTest, AtFrameZeroOnlyTheBoneToolsBendTheExport)
{
	auto rig = std::make_unique<BoneLayer>();
	BoneLayer* bones = rig.get();
	K_Skeleton& skeleton = *bones->Skeleton();
	K_Bone* bone = skeleton.AddBone(0);
	bone->fParent = -1;
	bone->fAnimParent.SetValue(0, -1.0f);
	bone->fAnimPos.SetValue(0, VD_Vector2(-1.0f, 0.0f));
	bone->fAnimAngle.SetValue(0, 0.0f);
	bone->fLength = 2.0f;
	auto owned = std::make_unique<Mesh3DLayer>();
	Mesh3DLayer* layer = owned.get();
	layer->SetName("Bent");
	bones->AddLayer(std::move(owned), true);
	fDocument.AddLayer(std::move(rig));
	AddExportCube(*layer->Mesh());
	fDocument.SetCurFrame(0);
	// Posed at frame 0 without a key, as the bone tools do.
	bone->fAngle = 1.5707964f;
	skeleton.UpdateBoneMatrix(-1);

	const auto exportLines = [&](const char* tool, VD_Message& options) {
		fDocument.SetCurrentTool(tool);
		const std::string path = fDir.File(std::string(tool) + ".obj");
		VD_FileStream stream;
		EXPECT_EQ(stream.Open(path.c_str(), "w"), 0);
		fDocument.ExportScene(stream, kExportOBJ, &options);
		EXPECT_TRUE(stream.Close());
		return ExportLines(ExportText(path));
	};
	VD_Message still;
	const std::vector<std::string> rest = exportLines("VD_SelectPoints", still);
	EXPECT_EQ(CountStarting(rest, "vn "), 8);
	EXPECT_EQ(CountStarting(rest, "f 1//1 3//3 4//4 2//2"), 1);
	EXPECT_EQ(still.GetInt("normBase"), 9);

	VD_Message posed;
	const std::vector<std::string> bent = exportLines("VD_ManipulateBones", posed);
	EXPECT_EQ(CountStarting(bent, "vn "), 0);
	EXPECT_EQ(CountStarting(bent, "f 1 3 4 2"), 1);
	EXPECT_EQ(posed.GetInt("normBase"), 1);
	EXPECT_EQ(posed.GetInt("ptBase"), 9);
	// The points moved with the bone.
	EXPECT_NE(std::vector<std::string>(rest.begin(), rest.begin() + 10),
	    std::vector<std::string>(bent.begin(), bent.begin() + 10));

	K_Mesh3D back;
	back.ImportOBJ(fDir.File("VD_ManipulateBones.obj").c_str());
	EXPECT_EQ(back.CountPoints(), 8);
	EXPECT_EQ(back.CountFaces(), 6);
}
