// The browser's indexed search: the Search command (start, cancel, continue), the query made
// from the search text, the worker that pages through the index and keeps the hits inside a
// location, and the display of its results in place of the folder tree.
#include "panels/library/librarycontentview.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "library/database/kovosqlitedatabaseagent.h"
#include "panels/library/librarydockingview.h"
#include "panels/library/libraryitem.h"
#include "vd_base/foundation/vd_handlerdelivery.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_spinner.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// At most this many results per run.
constexpr int32_t kSearchLimit = 500;
constexpr std::chrono::milliseconds kSearchJoinStep {20};
constexpr char kSearchUriScheme[] = "file://";

std::atomic<LibraryContentView::SearchRowHook> sSearchRowHook {nullptr};
std::atomic<void*> sSearchRowContext {nullptr};

bool SearchIsBlank(char c)
{
	const auto byte = static_cast<unsigned char>(c);
	return byte < 128 && (byte == ' ' || (byte >= '\t' && byte <= '\r'));
}

std::string SearchTrim(const std::string& text)
{
	size_t first = 0;
	size_t last = text.size();
	while (last > first && SearchIsBlank(text[last - 1]))
		last--;
	while (first < last && SearchIsBlank(text[first]))
		first++;
	return text.substr(first, last - first);
}

std::vector<std::string> SearchSplit(const std::string& text, char separator)
{
	std::vector<std::string> parts;
	size_t start = 0;
	for (;;) {
		const size_t at = text.find(separator, start);
		parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
		if (at == std::string::npos)
			return parts;
		start = at + 1;
	}
}

// "%", the term from the given position, "%": the term anywhere in the column. What a person
// typed matches as typed: its own "%" and "_" are no wildcards.
std::string SearchPattern(const std::string& term, size_t from)
{
	std::string pattern(1, '%');
	pattern.append(TGSQLiteDatabaseAgent::EscapeLike(term.substr(from).c_str()).String());
	pattern.push_back('%');
	return pattern;
}

TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterion SearchCriterion(
    const std::string& column, bool negate)
{
	TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterion criterion;
	criterion.field = column.c_str();
	criterion.comparison = TGSQLiteDatabaseAgent::kCompareLike;
	criterion.negate = negate;
	return criterion;
}

} // namespace

std::vector<LibrarySearchGroup> LibraryContentView::SearchGroups(
    const char* text, const char* field)
{
	std::vector<LibrarySearchGroup> groups;
	if (text == nullptr || field == nullptr || field[0] == '\0')
		return groups;
	const std::string column = std::strcmp(field, "assets") == 0 ? "assets.asset_name" : field;
	// Every "|" group and "," term is one alternative; each exclusion stands on its own, so
	// that it holds whatever else matches.
	LibrarySearchGroup alternatives {column, {}, false};
	std::vector<LibrarySearchGroup> exclusions;
	for (const std::string& group : SearchSplit(text, '|')) {
		for (const std::string& raw : SearchSplit(group, ',')) {
			const std::string term = SearchTrim(raw);
			if (term.empty())
				continue;
			if (term[0] == '-' || term[0] == '~')
				exclusions.push_back({column, {SearchPattern(term, 1)}, true});
			else
				alternatives.patterns.push_back(SearchPattern(term, 0));
		}
	}
	if (!alternatives.patterns.empty())
		groups.push_back(std::move(alternatives));
	for (LibrarySearchGroup& exclusion : exclusions)
		groups.push_back(std::move(exclusion));
	return groups;
}

void LibraryContentView::SetSearchRowHook(SearchRowHook hook, void* context)
{
	sSearchRowContext.store(context);
	sSearchRowHook.store(hook);
}

// #pragma mark - The command

void LibraryContentView::_SetStatus(const char* text)
{
	fStatusText->SetValue(text != nullptr ? text : "", true, true);
}

void LibraryContentView::_SetSearchLabel(const char* label)
{
	fSearchButton->SetLabel(Localize(label));
	fSearchButton->Redraw(true);
}

void LibraryContentView::SearchFieldChanged(bool pressedReturn)
{
	VD_String text(fSearchField->Text());
	int32_t cut = 0;
	const int32_t length = text.Length();
	if (length >= 2 && text.CharAt(length - 2) == '\r' && text.CharAt(length - 1) == '\n')
		cut = 2;
	else if (length >= 1 && (text.CharAt(length - 1) == '\n' || text.CharAt(length - 1) == '\r'))
		cut = 1;
	if (cut == 0) {
		// The field keeps line ends out of its text and says when Return was pressed.
		if (pressedReturn && !text.IsEmpty())
			SearchCommand();
		return;
	}
	text.RemoveLast(cut);
	fSearchField->SetFocus(false);
	fSearchField->SetValue(text.Buffer(), true, true);
	if (!text.IsEmpty())
		SearchCommand();
}

void LibraryContentView::SearchCommand()
{
	if (fSearchRunning.load()) {
		fSearchMode.store(false);
		fSpinner->StopAnimation();
		return;
	}
	const VD_String fieldText(fSearchField->Text());
	if (fSearchMode.load() && fMoreMatches.load() && fieldText.Equals(fSearchText)) {
		StartSearchWorker();
		return;
	}
	if (fSearchField->HasFocus())
		fSearchField->SetFocus(false);
	fSearchText.Set(fieldText);
	if (fSearchText.IsEmpty())
		return;
	fSearchMode.store(true);
	fLibraryTable->SetUpdatesSuspended(true, false);
	_DeleteItems(fResults);
	_SetStatus(Localize("/Windows/Library/SearchingForMatches=Searching for matches..."));
	fSpinner->StartAnimation();
	fShown = &fResults;
	fShownOwner = nullptr;
	fLibraryTable->ReloadData();
	fLibraryTable->SetScrollPosition(VD_Point(0, 0));
	fLibraryTable->SetUpdatesSuspended(false, true);
	RebuildLocationMenu();
	UpdateHistoryButtons();
	_SetSearchLabel("/Strings/Cancel=Cancel");
	fResultOffset.store(0);
	fChosenFilter = fFilterMenu->FirstCheckedMsg();
	StartSearchWorker();
}

void LibraryContentView::JoinSearchWorker()
{
	if (!fSearchThread.joinable())
		return;
	// A result on its way to this browser is dropped, which wakes its sender.
	while (fSearchRunning.load()) {
		(void)vdp::MessagePump::Shared().Purge(this);
		std::this_thread::sleep_for(kSearchJoinStep);
	}
	fSearchThread.join();
}

void LibraryContentView::StartSearchWorker()
{
	// The last worker has sent its results already (the running flag is clear): it only ends.
	if (fSearchThread.joinable())
		fSearchThread.join();
	fSearchRunning.store(true);
	const char* field = fChosenFilter == kFilterName ? "label"
	    : fChosenFilter == kFilterFramerate          ? "framerate"
	    : fChosenFilter == kFilterUsesAsset          ? "assets"
	                                                 : "";
	fSearchThread = std::thread(
	    [this, request = WorkerRequest(), column = std::string(field)]() mutable {
		    _SearchWorker(std::move(request), std::move(column));
	    });
}

// #pragma mark - The worker

void LibraryContentView::_SearchWorker(LibraryWorkerRequest request, std::string field)
{
	fMoreMatches.store(false);
	auto results = std::make_unique<std::vector<LibraryItem*>>();
	const auto dropResults = [&results] {
		for (LibraryItem* item : *results)
			delete item;
		results->clear();
	};
	if (!field.empty()) {
		BArray<TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup> criteria;
		for (const LibrarySearchGroup& group : SearchGroups(request.text.Buffer(), field.c_str())) {
			TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterion criterion
			    = SearchCriterion(group.column, group.negate);
			for (const std::string& pattern : group.patterns)
				criterion.values.Add(TGSQLiteDatabaseValue::Text(pattern.c_str()));
			TGSQLiteDatabaseAgent::TGSQLiteDatabaseCriterionGroup one;
			one.Add(criterion);
			criteria.Add(one);
		}
		const BArray<BString> noTerms;
		const VD_Path factory = request.roots.empty() ? VD_Path() : request.roots.front();
		int32_t limit = kSearchLimit;
		int32_t pageOffset = request.offset;
		int32_t row = 0;
		while (fSearchMode.load()) {
			BArray<TGSQLiteDatabaseAgent::SearchResult> rows;
			KovoSQLiteDatabaseAgent agent;
			if (field == "assets")
				(void)agent.SearchAssets(noTerms, criteria, rows, limit, pageOffset);
			else
				(void)agent.Search(noTerms, &criteria, nullptr, rows, limit, pageOffset);
			const bool full = rows.Count() == limit;
			fMoreMatches.store(full);
			pageOffset += rows.Count();
			fResultOffset.fetch_add(rows.Count());
			for (int32_t i = 0; i < rows.Count() && fSearchMode.load(); i++, row++) {
				if (SearchRowHook hook = sSearchRowHook.load())
					hook(row, sSearchRowContext.load());
				const char* uri = rows[i].uri.String();
				if (std::strncmp(uri, kSearchUriScheme, sizeof(kSearchUriScheme) - 1) == 0)
					uri += sizeof(kSearchUriScheme) - 1;
				const VD_Path path(uri);
				bool isFolder = false;
				if (!path.Exists(&isFolder) || isFolder)
					continue;
				const int32_t kind = LibraryKindForPath(path.Buffer());
				if (kind == LIBKIND_NONE)
					continue;
				if (kind == LIBKIND_IMAGE && path.MimeType().Equals("image/png")
				    && HasCompanionFile(path.Buffer()))
					continue;
				const bool inside = std::any_of(request.roots.begin(), request.roots.end(),
				    [&path](const VD_Path& root) { return !root.IsEmpty() && PathIsWithin(path, root); });
				if (!inside)
					continue;
				auto item = std::make_unique<LibraryItem>();
				InitLibraryItem(*item, path.Buffer(), kind);
				if (!factory.IsEmpty() && PathIsWithin(path, factory))
					item->readOnly = true;
				results->push_back(item.release());
			}
			const int32_t kept = static_cast<int32_t>(results->size());
			if (!fSearchMode.load() || !full || kept >= kSearchLimit)
				break;
			limit = kSearchLimit - kept;
		}
	}
	VD_Handler* target = _SendTarget();
	bool delivered = false;
	if (target != nullptr) {
		auto message = std::make_unique<VD_Message>(kSearchResults);
		message->SetPtr("results", results->empty() ? nullptr : results.get());
		message->SetPtr("handler", this);
		delivered = vdp::MessagePump::Shared().Send(
		    target, std::make_unique<VD_HandlerDelivery>(this, std::move(message)));
	}
	// Delivered lists are emptied by the interface thread; anything left is this worker's.
	if (!delivered || !results->empty())
		dropResults();
	fSearchRunning.store(false);
}

// #pragma mark - Results

void LibraryContentView::SearchResultsArrived(VD_Message* message)
{
	auto* results = static_cast<std::vector<LibraryItem*>*>(message->GetPtr("results"));
	if (results != nullptr) {
		if (fSearchMode.load()) {
			if (fMoreMatches.load()) {
				_SetSearchLabel("/Strings/Continue=Continue");
				_SetStatus(Localize(
				    "/Windows/Library/ClickToFindMoreMatches=Click to find more matches"));
			} else {
				_SetSearchLabel("/Windows/Library/Search=Search");
				const VD_String found(
				    Localize("/Windows/Library/IndexedMatchesFound=Indexed matches found: %d"),
				    static_cast<int32_t>(fResults.size() + results->size()));
				_SetStatus(found.Buffer());
			}
			fLibraryTable->SetUpdatesSuspended(true, false);
			if (fOwner != nullptr)
				fOwner->SetBusy(true);
			fResults.insert(fResults.end(), results->begin(), results->end());
			results->clear();
			fLibraryTable->ReloadData();
			fLibraryTable->SetScrollPosition(VD_Point(0, 0));
			fLibraryTable->SetUpdatesSuspended(false, false);
			fLibraryTable->UpdateLayout();
			fLibraryTable->Refresh();
			if (fOwner != nullptr)
				fOwner->SetBusy(false);
		} else {
			_DeleteItems(*results);
		}
	} else {
		_SetStatus(fSearchMode.load()
		        ? Localize("/Windows/Library/NoMatchesFound=No indexed matches found")
		        : "");
		_SetSearchLabel("/Windows/Library/Search=Search");
	}
	fSpinner->StopAnimation();
}

void LibraryContentView::EndSearch()
{
	_DeleteItems(fResults);
	fSearchMode.store(false);
	_SetStatus("");
	_SetSearchLabel("/Windows/Library/Search=Search");
}
