// SPDX-License-Identifier: MIT
#include "cli/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "Common/FileNameBytes.h"
#include "cli/TerminalOutput.h"
#include "engine/job/HumanUnits.h"

namespace
{
// Turns the arguments of twinlode-cli into a Request and a filled CommandLine, or into one
// sentence saying why they are refused, and holds the help text. getopt_long reads the words by
// the option table and hands back an OptionId; ParseCommandLine stores each value and leaves the
// rules that span several options until the scan is over, as options may come in any order. The
// helpers fill a shared problem string, and the first thing wrong ends the parse with UsageError.
// A search needs folders and an output file, while a clean-up or restore takes its report as the
// value of its option and no operands.
enum OptionId
{
    // These four have a short form, so their value is the letter itself: -q and --quiet both come
    // back from getopt_long as 'q' and share one case.
    kHelp = 'h',
    kDryRun = 'n',
    kQuiet = 'q',
    kVersion = 'V',
    // Options without a short form start at 256, above any letter, so neither a short option nor
    // getopt's '?' and ':' can be mistaken for one. The order matters too: ParseCommandLine takes
    // everything from kNoSubfolders to kReference for a search option that a clean-up or restore
    // refuses. A new search option belongs inside that span, any other outside it.
    kNoSubfolders = 256,
    kNoHidden,
    kFilespec,
    kExclude,
    kMinSize,
    kMaxSize,
    kOneFileSystem,
    kIncludeTrash,
    kCache,
    kCacheFile,
    kLandscape,
    kForce,
    kReference,
    kTrash,
    kHardLink,
    kDedupe,
    kKeep,
    kKeepFirst,
    kRestore,
};

// Each row has a null flag, which makes getopt_long return the last field as the id. The row of
// nulls at the end stops both getopt_long and the loop in UnknownOptionProblem. The names here
// also appear in messages, and the help text repeats them by hand.
const option kOptions[] = {
    {"no-subfolders", no_argument, nullptr, kNoSubfolders},
    {"no-hidden", no_argument, nullptr, kNoHidden},
    {"filespec", required_argument, nullptr, kFilespec},
    {"exclude", required_argument, nullptr, kExclude},
    {"min-size", required_argument, nullptr, kMinSize},
    {"max-size", required_argument, nullptr, kMaxSize},
    {"one-file-system", no_argument, nullptr, kOneFileSystem},
    {"include-trash", no_argument, nullptr, kIncludeTrash},
    {"cache", no_argument, nullptr, kCache},
    {"cache-file", required_argument, nullptr, kCacheFile},
    {"landscape", no_argument, nullptr, kLandscape},
    {"force", no_argument, nullptr, kForce},
    {"reference", required_argument, nullptr, kReference},
    {"trash", required_argument, nullptr, kTrash},
    {"hardlink", required_argument, nullptr, kHardLink},
    {"dedupe", required_argument, nullptr, kDedupe},
    {"restore", required_argument, nullptr, kRestore},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"keep", required_argument, nullptr, kKeep},
    {"keep-first", no_argument, nullptr, kKeepFirst},
    {"quiet", no_argument, nullptr, kQuiet},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
// The leading ':' makes getopt quiet and tell a missing argument apart.
const char* const kShortOptions = ":hnqV";

// getopt only says '?'. A letter of ours in optopt is a long option's value (--quiet=1);
// any other letter is a short option it did not know. The word of a long option is the
// one getopt has just passed; in a bundle (-xy) it has not passed the word yet, so the
// letter is all there is to go by.
bool IsUnknownShortOption(int letter)
{
    // Below 0: glibc gives the letter as a char, and a byte above 127 is negative.
    return letter != 0 && letter < 256 && (letter == ':' || !std::strchr(kShortOptions, letter));
}

// Works out again why getopt answered '?', since it tells an unknown name, an ambiguous
// abbreviation and an unwanted value apart only in the messages it prints itself, and those are
// switched off. It follows getopt's own matching: an exact name wins, else the number of names
// that begin with the word decides.
wxString UnknownOptionProblem(const char* word, int shortOption)
{
    // This has to come first: a short option's word may be just -x, and what follows skips two
    // characters as the dashes of a long option.
    if (IsUnknownShortOption(shortOption))
        return wxString::Format("invalid option -- '%c'", shortOption);
    // The name runs from behind the two dashes up to '=' or the end of the word, so --quiet=1
    // gives "quiet".
    const std::string name(word + 2, std::strcspn(word + 2, "="));
    const option* found = nullptr;
    int matches = 0;
    for (const option* o = kOptions; o->name; ++o)
    {
        // An exact name ends the search and sets the count back to 1, whatever prefixes were
        // counted before. For --cache=1 the name "cache" is also the start of cache-file; without
        // this case two matches would be counted and the option called ambiguous instead of being
        // told that it takes no value.
        if (name == o->name)
        {
            found = o;
            matches = 1;
            break;
        }
        // An abbreviation counts once for every name it begins: "ke" fits keep and keep-first, so
        // --ke is ambiguous, while "qui" fits quiet alone.
        if (std::strncmp(o->name, name.c_str(), name.size()) == 0)
        {
            found = o;
            ++matches;
        }
    }
    if (matches > 1)
        return "option " + QuotedName("--" + name) + " is ambiguous";
    // A known option that takes no argument was given one with '='.
    if (matches == 1)
        return wxString::Format("option '--%s' doesn't allow an argument", found->name);
    // No name begins with the word given, so the whole word is quoted, with its dashes and any
    // value.
    return "unrecognized option " + QuotedName(word);
}

// Puts the option's name before the reason ParseByteSize gives, so that the user can tell which of
// the two size options was wrong. On success problem is left untouched.
bool ParseSize(const char* option, const char* text, std::uint64_t& bytes, wxString& problem)
{
    wxString error;
    if (ParseByteSize(text, bytes, error))
        return true;
    problem = wxString(option) + ": " + error;
    return false;
}

// --keep `name`, or --keep-first (`name` null), which is --keep first. `given` is the
// first of them as given: two different rules contradict each other, the same rule
// twice does not.
bool TakeKeepRule(const char* name, wxString& given, KeepRule& rule, wxString& problem)
{
    // Both spellings go through the same lookup, so --keep-first cannot come to mean anything
    // other than --keep first.
    const std::string_view wanted = name ? name : "first";
    const std::optional<KeepRule> found = KeepRuleByOption(wanted);
    if (!found)
    {
        // The rules offered are gathered from the table itself, so a rule added there shows up in
        // this message without a change here.
        wxString names;
        for (const KeepRuleName& known : kKeepRuleNames)
            names += (names.empty() ? "" : ", ") + wxString(known.option);
        problem = "--keep: unknown rule " + QuotedName(wanted) + "; the rules are " + names;
        return false;
    }
    // The spelling is kept as the user gave it, for the message below: --keep oldest followed by
    // --keep-first is refused as "--keep oldest and --keep-first cannot be given together".
    const wxString spelled = name ? wxString("--keep ") + name : wxString("--keep-first");
    // An empty given is the sign that no rule has been taken yet. The rule itself cannot show
    // that, as it holds a value before any option is read.
    if (!given.empty() && *found != rule)
    {
        problem = given + " and " + spelled + " cannot be given together";
        return false;
    }
    // Only the first spelling is stored; a repeat of the same rule leaves it alone.
    // ParseCommandLine later reads a filled given as proof that a keep option was used.
    if (given.empty())
        given = spelled;
    rule = *found;
    return true;
}

// Whether `report`, given to the option `given`, can be a report's name; else why not.
bool TakeReport(const char* given, const char* report, wxString& problem)
{
    if (*report == '\0')
        problem = wxString(given) + ": the file name is empty";
    // "--trash -n r.json" would take the option for the report.
    else if (*report == '-')
        problem = wxString(given) + ": " + QuotedName(report) + " looks like an option; a report of that name is " +
                  QuotedName(std::string("./") + report);
    // The answer is read off problem, so it must come in empty. Within ParseCommandLine that holds
    // from option to option, because the parse returns as soon as anything is written to it.
    return problem.empty();
}

// What is wrong with the clean-up and restore options given, if anything: neither takes
// a search operand or option, and their own options go with them only.
wxString CleanUpProblem(const char* given, const option* searchOption, int operands, bool dryRun, bool keep)
{
    // A null given means a search, which passes this check and the next. The name comes from the
    // option table, so an abbreviated --min is reported in full as --min-size.
    if (given && searchOption)
        return wxString::Format("%s cannot be given with the search option --%s", given, searchOption->name);
    if (given && operands > 0)
        return wxString::Format("%s takes no FOLDER or OUTPUT_FILE", given);
    // A restore has no copy to choose, so a keep rule is refused with it just as it is with a
    // search.
    if (keep && (!given || std::strcmp(given, "--restore") == 0))
        return "--keep and --keep-first go with --trash, --hardlink or --dedupe only";
    // Here given is null, so -n was used with a plain search, which has no dry run.
    if (!given && dryRun)
        return "--dry-run goes with --trash, --hardlink, --dedupe or --restore only";
    return {};
}
} // namespace

// Returns what the program is to do. On UsageError problem holds the reason, and line may be
// partly filled with the options read before it. The caller should pass a fresh line and an empty
// problem: the lists in line are added to, and an existing restore report would change the answer
// at the end.
Request ParseCommandLine(int argc, char** argv, CommandLine& line, wxString& problem)
{
    SearchJob& job = line.job;
    // A file thrown away is no copy to report: the desktop's trash is searched only when asked.
    job.searchTrash = false;
    optind = 0;  // glibc: start afresh
    // getopt would otherwise print its own messages to stderr beside the one returned in problem.
    opterr = 0;
    int id;
    // getopt_long writes index only when it has read a long option, so -1 stands for a short one
    // and must be put back after each turn.
    int index = -1;
    const char* action = nullptr;          // --trash, --hardlink, --dedupe or --restore, as given
    const option* searchOption = nullptr;  // the first search option given
    bool dryRun = false;
    wxString keepGiven;  // the first --keep or --keep-first, as given
    while ((id = getopt_long(argc, argv, kShortOptions, kOptions, &index)) != -1)
    {
        // Only the first search option is remembered, as one is enough to refuse a clean-up.
        // --quiet lies outside the range and may go with a clean-up or restore, whereas --force
        // lies inside it and may not.
        if (index >= 0 && !searchOption && id >= kNoSubfolders && id <= kReference)
            searchOption = &kOptions[index];
        index = -1;
        switch (id)
        {
        case kTrash:
        case kHardLink:
        case kDedupe:
        case kRestore:
            // One act per run, so a second one is refused even when it repeats the first: --trash
            // a.json --trash b.json is an error, not two reports. The message depends on whether
            // either of the two is a restore.
            if (action)
            {
                problem = id == kRestore || std::strcmp(action, "--restore") == 0
                              ? "--restore cannot be given with --trash, --hardlink or --dedupe, nor twice"
                              : "--trash, --hardlink and --dedupe cannot be given together, nor twice";
                return Request::UsageError;
            }
            // The full name is stored whatever abbreviation was typed; the messages use it, and
            // CleanUpProblem compares it with "--restore".
            action = id == kTrash ? "--trash" : id == kHardLink ? "--hardlink" : id == kDedupe ? "--dedupe" : "--restore";
            if (!TakeReport(action, optarg, problem))
                return Request::UsageError;
            if (id == kRestore)
            {
                line.restore.report = optarg;
                break;
            }
            line.cleanUp.action = id == kTrash     ? CleanUpJob::Action::Trash
                                  : id == kHardLink ? CleanUpJob::Action::HardLink
                                                    : CleanUpJob::Action::Dedupe;
            line.cleanUp.report = optarg;
            break;
        case kDryRun:
            dryRun = true;
            break;
        case kKeep:
        case kKeepFirst:
            // The null name is what tells TakeKeepRule that --keep-first was given.
            if (!TakeKeepRule(id == kKeep ? optarg : nullptr, keepGiven, line.cleanUp.keep, problem))
                return Request::UsageError;
            break;
        // Help and version answer at once, without looking at the words after them or at how the
        // options go together: --help --bogus shows the help, but --bogus --help is a usage error.
        case kHelp: return Request::Help;
        case kVersion: return Request::Version;
        case kQuiet: line.quiet = true; break;
        case kForce: line.force = true; break;
        case kNoSubfolders: job.searchSubFolders = false; break;
        case kNoHidden: job.includeHidden = false; break;
        case kLandscape: job.pdfOrientation = PageOrientation::Landscape; break;
        case kOneFileSystem: job.oneFileSystem = true; break;
        case kIncludeTrash: job.searchTrash = true; break;
        case kCache: line.defaultCache = true; break;
        case kFilespec:
            job.useFilespec = true;
            // A second --filespec replaces the first, unlike --exclude, whose patterns add up.
            job.filespec = FileNameFromBytes(optarg);
            break;
        case kExclude:
            if (*optarg == '\0')
            {
                problem = "--exclude: the pattern is empty";
                return Request::UsageError;
            }
            job.excludes.push_back(FileNameFromBytes(optarg));
            break;
        case kMinSize:
            // The range is not compared with the other limit yet, as --max-size may still follow.
            if (!ParseSize("--min-size", optarg, job.sizeRange.min, problem))
                return Request::UsageError;
            break;
        case kMaxSize:
            if (!ParseSize("--max-size", optarg, job.sizeRange.max, problem))
                return Request::UsageError;
            break;
        case kCacheFile:
            if (*optarg == '\0')
            {
                problem = "--cache-file: the file name is empty";
                return Request::UsageError;
            }
            job.digestCacheFile = FileNameFromBytes(optarg);
            break;
        case kReference:
            if (*optarg == '\0')
            {
                problem = "--reference: the folder name is empty";
                return Request::UsageError;
            }
            // References enter the list during the scan, before any operand is added, so they
            // stand ahead of the other folders wherever they were given on the line. The true
            // marks the folder as a reference.
            job.folders.push_back({FileNameFromBytes(optarg), true});
            break;
        case ':':
            // Reached when the last word is an option that still needs its value, such as a
            // closing --keep; getopt has already passed that word, hence optind - 1.
            problem = "option " + QuotedName(argv[optind - 1]) + " requires an argument";
            return Request::UsageError;
        default:
            problem = UnknownOptionProblem(argv[optind - 1], optopt);
            return Request::UsageError;
        }
    }
    // By now getopt has moved the operands behind the options, so argc - optind counts them even
    // if they stood between options.
    problem = CleanUpProblem(action, searchOption, argc - optind, dryRun, !keepGiven.empty());
    if (!problem.empty())
        return Request::UsageError;
    // Set in both jobs, as only the one for the chosen action matters.
    line.cleanUp.dryRun = line.restore.dryRun = dryRun;
    // The report tells the two apart: TakeReport refuses an empty name, so a restore has always
    // left a non-empty one here.
    if (action)
        return line.restore.report.empty() ? Request::CleanUp : Request::Restore;
    // Equal limits pass and select files of exactly that size.
    if (job.sizeRange.min > job.sizeRange.max)
    {
        problem = "--min-size is larger than --max-size: no file would be searched";
        return Request::UsageError;
    }
    // A named cache file wins over --cache, in whichever order the two were given.
    if (!job.digestCacheFile.empty())
        line.defaultCache = false;

    const int operands = argc - optind;
    // The last operand is taken for the output file, so a single one leaves no folder to search.
    // With --reference /a out.txt the message says so, and that case must be tested before the
    // general one, which would take out.txt for a folder.
    if (operands == 0)
        problem = "missing operands START_FOLDER and OUTPUT_FILE";
    else if (operands == 1 && !job.folders.empty())
        problem = "only reference folders given: no folder to search for copies";
    else if (operands == 1)
        problem = "missing operand OUTPUT_FILE after " + QuotedName(argv[optind]);
    else
    {
        // The folders in the order given; one folder searched for copies needs no list.
        for (int k = optind; k < argc - 1; ++k)
            job.folders.push_back({FileNameFromBytes(argv[k]), false});
        // A list of one can only hold the single folder operand, since a reference would make it
        // at least two. Nothing is lost by clearing it, because startFolder carries the same name.
        if (job.folders.size() == 1)
            job.folders.clear();
        // The first operand, not the first entry of the list, which may be a reference.
        job.startFolder = FileNameFromBytes(argv[optind]);
        job.outputFile = FileNameFromBytes(argv[argc - 1]);
        return Request::Run;
    }
    // Only the three operand errors above arrive here, each with its problem set.
    return Request::UsageError;
}

// The text is written out by hand, not built from the option table or the keep rules, so a change
// to an option, a rule or an exit status has to be made here as well.
wxString HelpText()
{
    // The pieces join into one string in which each line brings its own newline, the last one
    // included.
    return "Usage: twinlode-cli [OPTION]... FOLDER... OUTPUT_FILE\n"
           "  or:  twinlode-cli --trash|--hardlink|--dedupe REPORT.json [-n] [--keep RULE]\n"
           "  or:  twinlode-cli --restore REPORT.json [-n]\n"
           "Find files with identical content below each FOLDER and write them, in groups,\n"
           "to OUTPUT_FILE. Its extension chooses the format: .csv, .json, .htm or .html,\n"
           ".pdf; any other extension gives a plain text list. The result is written also\n"
           "when no duplicates are found (with headings and no groups).\n"
           "\n"
           "Options:\n"
           "      --reference FOLDER   search FOLDER too; its files are references, the\n"
           "                             copies to keep: each group lists them first, and\n"
           "                             a group of references alone is left out;\n"
           "                             repeatable\n"
           "      --no-subfolders      search the given folders only, not their sub-folders\n"
           "      --no-hidden          skip hidden files and folders\n"
           "      --filespec PATTERNS  only files matching these patterns, e.g. \"*.cpp;*.h\"\n"
           "      --exclude GLOB       skip files and folders whose name matches GLOB, and\n"
           "                             do not enter such folders; a GLOB containing '/'\n"
           "                             matches the path below the FOLDER; repeatable\n"
           "      --min-size SIZE      skip files smaller than SIZE\n"
           "      --max-size SIZE      skip files larger than SIZE\n"
           "      --one-file-system    do not enter folders on another file system than\n"
           "                             that of the given FOLDER they are below\n"
           "      --include-trash      search the desktop's trash folders below a FOLDER\n"
           "                             too (the home trash, and .Trash and .Trash-UID\n"
           "                             at the top of a file system); a FOLDER in a\n"
           "                             trash is searched anyway\n"
           "      --cache              keep the digests of files over 64 KiB between\n"
           "                             runs, in $XDG_CACHE_HOME/twinlode/digests.sqlite3\n"
           "      --cache-file FILE    keep file digests between runs, in FILE; a file\n"
           "                             that is not Twinlode's cache is left as it is\n"
           "      --landscape          landscape pages for a PDF result\n"
           "      --force              overwrite an existing output file\n"
           "  -q, --quiet              no progress and no totals on stderr; in a clean-up\n"
           "                             or a restore, no line per file either\n"
           "\n"
           "Clean-up from a JSON result (no FOLDER, OUTPUT_FILE or search option with it):\n"
           "      --trash REPORT.json  move the copies listed in REPORT.json to the desktop's\n"
           "                             trash (on their own file system, never deleted)\n"
           "      --hardlink REPORT.json  replace the copies by hard links to the kept file\n"
           "      --dedupe REPORT.json  make each copy share its storage with the kept file\n"
           "                             (btrfs, XFS): the kernel compares the bytes and\n"
           "                             shares only what is equal; the copy stays a file\n"
           "                             of its own, with its owner, mode and times\n"
           "      --restore REPORT.json  put back at its path each file of REPORT.json that\n"
           "                             a clean-up moved to the trash (never over a file)\n"
           "  -n, --dry-run            check everything and print what would be done,\n"
           "                             changing nothing\n"
           "      --keep RULE          which file a group without a reference file keeps:\n"
           "                             'first' as listed, 'oldest' or 'newest' by\n"
           "                             modification time, 'shortest-path' the one with\n"
           "                             the fewest bytes of path (ties: the first\n"
           "                             listed); 'reference', the default, leaves such\n"
           "                             a group alone. Reference files are always kept\n"
           "      --keep-first         the same as --keep first\n"
           "  -h, --help               show this help and exit\n"
           "  -V, --version            show the version and exit\n"
           "\n"
           "Reference folders are searched first, then the others, each in the order given;\n"
           "a file reached from several of them is listed once, at its first path, so a\n"
           "file hard-linked into a reference folder is a reference. A folder given inside\n"
           "another is searched once, in the role given to it. Every option applies to\n"
           "each folder. Examples:\n"
           "  twinlode-cli ~/Photos ~/Downloads/pictures dups.csv\n"
           "      copies within and between both folders\n"
           "  twinlode-cli --reference /backup/photos ~/Photos dups.txt\n"
           "      the copies in ~/Photos of files in /backup/photos, the backup's copies\n"
           "      listed first and marked\n"
           "\n"
           "SIZE is a number of bytes, or a number followed by K, M, G or T (powers of 1024).\n"
           "Progress, totals and messages go to stderr; stdout gets the final summary only.\n"
           "\n"
           "The cache reuses a digest while the file's device, inode, size, modification\n"
           "time and change time are all as stored. It cannot see a change that leaves all\n"
           "five as they were (a write through a shared memory mapping to a page already\n"
           "written, read-only images with fixed times mounted in turn at one place):\n"
           "files that the cache would report as copies are compared at their first and\n"
           "last blocks and one block chosen anew each run before being reported; a file\n"
           "that differs is read whole.\n"
           "\n"
           "A clean-up keeps the reference files of each group (see --keep). A file in a\n"
           "trash folder is neither kept nor acted on. Immediately before acting on a\n"
           "copy it opens the copy and the kept file without following links, locks the\n"
           "copy against another clean-up, holds both under read leases (so that a program\n"
           "that writes to either is noticed), checks that both are the files of the keys\n"
           "in the report and two different files, and compares them byte for byte. After\n"
           "acting it proves that the copy moved is the one checked, that no program wrote\n"
           "to either file and that the kept file is whole, and undoes the act otherwise.\n"
           "A copy that fails a check is left alone, with one line on stderr saying why;\n"
           "each copy acted on gets a line on stdout. Ctrl-C, SIGTERM and SIGHUP stop\n"
           "within a block of the compare, the copy left where it was. A hard link is made\n"
           "only on one file system and mount, for the same owner, group and mode. A copy\n"
           "that already shares all its storage with the kept file is passed over.\n"
           "On FUSE and network file systems a read lease cannot see a write made on\n"
           "another machine or behind the FUSE server, so no copy there is acted on; a\n"
           "file system that lacks what an act needs gets one line naming it. Review a\n"
           "dry run first, e.g.:\n"
           "  twinlode-cli --reference /backup/photos ~/Photos dups.json\n"
           "  twinlode-cli --trash dups.json --dry-run\n"
           "  twinlode-cli --trash dups.json\n"
           "\n"
           "A restore finds each file of the report in the trash of its file system by\n"
           "the information file a clean-up wrote beside it (file managers read its Path=\n"
           "and DeletionDate=; Twinlode adds X-Twinlode-File=, the device and inode of the\n"
           "file moved). It puts the file back, never over another file, only if that is\n"
           "Twinlode's information file for that path, the file in the trash is still the\n"
           "one moved (device, inode, size, modification time) and its folder is there;\n"
           "then it proves that the name leads to that file, and only then removes the\n"
           "information file. Each file put back gets a line on stdout; a file left in\n"
           "the trash, a line on stderr saying why. A file of the report that no trash\n"
           "holds is passed over, and counted.\n"
           "\n"
           "Exit status:\n"
           "  0    a summary was produced (also when no file was searched)\n"
           "  1    the run failed or was refused (a clean-up: the report was refused)\n"
           "  2    usage error, or a FOLDER that does not exist or cannot be read\n"
           "  3    a summary was produced, but some files or folders could not be read;\n"
           "       a clean-up left some copies alone; a restore left some files in the\n"
           "       trash\n"
           "  130  cancelled (Ctrl-C, SIGTERM or SIGHUP)\n";
}
