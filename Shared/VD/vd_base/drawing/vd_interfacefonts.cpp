#include "vd_base/drawing/vd_interfacefonts.h"

#include "vd_base/drawing/vd_font.h"

std::unique_ptr<VD_Font> RegularFont;
std::unique_ptr<VD_Font> ItalicFont;
std::unique_ptr<VD_Font> SecondaryFont;
std::unique_ptr<VD_Font> MenuFont;
std::unique_ptr<VD_Font> LargeRegularFont;
std::unique_ptr<VD_Font> LargeItalicFont;
std::unique_ptr<VD_Font> LargeSecondaryFont;
std::unique_ptr<VD_Font> LargeMenuFont;

VD_Font* CurrentRegularFont = nullptr;
VD_Font* CurrentSecondaryFont = nullptr;
VD_Font* CurrentItalicFont = nullptr;
VD_Font* CurrentMenuFont = nullptr;

void CreateBuiltinInterfaceFonts()
{
	DestroyInterfaceFonts();
	RegularFont = CreateBuiltinFont(0);
	ItalicFont = CreateBuiltinFont(2);
	SecondaryFont = CreateBuiltinFont(1);
	MenuFont = CreateBuiltinFont(1);
	LargeRegularFont = CreateBuiltinFont(3);
	LargeItalicFont = CreateBuiltinFont(5);
	LargeSecondaryFont = CreateBuiltinFont(4);
	LargeMenuFont = CreateBuiltinFont(4);
	CurrentRegularFont = RegularFont.get();
	CurrentSecondaryFont = SecondaryFont.get();
	CurrentItalicFont = ItalicFont.get();
	CurrentMenuFont = MenuFont.get();
}

void DestroyInterfaceFonts()
{
	CurrentRegularFont = nullptr;
	CurrentSecondaryFont = nullptr;
	CurrentItalicFont = nullptr;
	CurrentMenuFont = nullptr;
	RegularFont.reset();
	ItalicFont.reset();
	SecondaryFont.reset();
	MenuFont.reset();
	LargeRegularFont.reset();
	LargeItalicFont.reset();
	LargeSecondaryFont.reset();
	LargeMenuFont.reset();
}
