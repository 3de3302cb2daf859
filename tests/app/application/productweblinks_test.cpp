// The support-page address of each topic, its escaping, and how a page is opened.
#include "application/productweblinks.h"

#include <string>

#include "mainwindow/alert_answers.h"
#include "smallwindows_fixture.h"

namespace {

constexpr char kWebLinksQuery[]
    = "product=Kovo&version=13&platform=Linux&variant=Vantor&locale=EN&redirect=";

class ProductWebLinksTest : public SmallWindowsFixture {};

bool WebLinksEndsWith(const std::string& text, const std::string& end)
{
	return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST_F(ProductWebLinksTest, AddressesQueriesAndOpeningFollowTheTable)
{
	SetWebHost("support.example.com");
	const std::string page = "https://support.example.com/ProductURLSupport.html?";
	// Every topic the program opens names itself at the end of the address.
	for (const char* topic : {"scripts", "scripting_docs", "tutorials", "gallery", "free_content",
	         "buy_content", "forum", "social", "support", "video"}) {
		SCOPED_TRACE(topic);
		const std::string url = ProductWebURL(topic);
		EXPECT_FALSE(WebLinksEndsWith(url, "&redirect="));
		EXPECT_EQ(url, page + kWebLinksQuery + topic);
	}
	EXPECT_EQ(ProductWebURL(nullptr), page + kWebLinksQuery);

	struct Case {
		const char* host;
		const char* locale;
		const char* topic;
		const char* expected;
	};
	const Case cases[] = {
	    {"support.example.com", "EN", "tutorials",
	        "https://support.example.com/ProductURLSupport.html?product=Kovo&version=13&"
	        "platform=Linux&variant=Vantor&locale=EN&redirect=tutorials"},
	    // A host with its scheme and a trailing slash; a locale with a blank.
	    {"http://localhost:8080/", "ZH_CN x", "a&b=c",
	        "http://localhost:8080/ProductURLSupport.html?product=Kovo&version=13&"
	        "platform=Linux&variant=Vantor&locale=ZH_CN%20x&redirect=a%26b%3Dc"},
	    // No host, or one that could pass as a switch or carry its own query: no address.
	    {"", "EN", "tutorials", ""},
	    {"-oProxy=evil", "EN", "tutorials", ""},
	    {"example.com/?x=1", "EN", "tutorials", ""},
	    {"exa mple.com", "EN", "tutorials", ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.host);
		EXPECT_EQ(ProductWebURLFor(c.host, c.locale, c.topic), c.expected);
	}

	// The detail is escaped too, and the page opens as an argument vector without a shell.
	EXPECT_TRUE(OpenProductWebPage("video", "CSHAPE a&b"));
	ASSERT_EQ(started.size(), 1u);
	EXPECT_EQ(started[0], (std::vector<std::string> {"xdg-open",
	                          page + kWebLinksQuery + "video&detail=CSHAPE%20a%26b"}));
	EXPECT_TRUE(OpenProductWebPage("forum", nullptr));
	ASSERT_EQ(started.size(), 2u);
	EXPECT_EQ(started[1][1], page + kWebLinksQuery + "forum");

	// Without a host nothing is started, and the person is told why.
	SetWebHost("");
	AlertAnswers answers(fFake);
	answers.Press(0);
	EXPECT_FALSE(OpenProductWebPage("forum", nullptr));
	EXPECT_EQ(started.size(), 2u);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "Kovo cannot open the product's web page.");
	EXPECT_EQ(answers.Seen()[0].informative,
	    "No web host is set for this installation (the setting \"ProductWebHost\").");
	EXPECT_EQ(PercentEncodeQueryValue("aZ09-._~ /%\xC3\xA9"), "aZ09-._~%20%2F%25%C3%A9");
}
