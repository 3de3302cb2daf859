// Prints the "/Menus" groups of the factory shortcuts, generated from the menu bar's table:
// make_menu_bindings > groups.txt, then put them at the end of the root group's "Bindings" in
// app/Resources/Text/KeyBindings.json. The app tests check that the file and the table agree.
#include <cstdio>

#include "mainlayer/menubartable.h"

int main()
{
	// The root group's children sit two tabs deep.
	const VD_String groups = menubar::FactoryBindingGroups(2);
	std::fputs(groups.Buffer(), stdout);
	std::fputc('\n', stdout);
	return 0;
}
