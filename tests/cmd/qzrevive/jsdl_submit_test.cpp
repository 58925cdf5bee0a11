// JSDL documents turned into submission options: the element tables, the
// processor count rules, the resource requirement, refusals with the
// document's name and the element's line, and documents that are hostile
// or no JSDL at all.
#include "cmd/qzrevive/jsdl_submit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/option_scanner.h"
#include "batch/submit/submit_rec.h"
#include "tests/support/setid_run.h"
#include "tests/support/test_support.h"

namespace {

// The XML declaration stands alone on the first line, so that a test can cut the text after the
// first line break and put a DOCTYPE in between. No default namespace is declared: an element
// written without a prefix, such as <JobName>, belongs to none of the three bound here and is
// refused as unknown.
const std::string kHead = std::string("<?xml version=\"1.0\"?>\n<jsdl:JobDefinition xmlns:jsdl=\"") + JSDL_NS_CORE +
                          "\"\n xmlns:jsdl-posix=\"" + JSDL_NS_POSIX + "\" xmlns:vqd=\"" + JSDL_NS_EXT + "\">\n";
const std::string kTail = "</jsdl:JobDefinition>\n";

// A document whose job description holds `desc` and whose definition then
// holds `more`.
std::string document(const std::string &desc, const std::string &more = "") {
    return kHead + "<jsdl:JobDescription>\n" + desc + "</jsdl:JobDescription>\n" + more + kTail;
}

// The line (from 1) of the first occurrence of `needle`.
int lineOf(const std::string &text, const std::string &needle) {
    // The first match counts, so a needle starts with the opening bracket of a tag and, where the
    // tag has no attributes, runs to its closing one.
    const size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    int line = 1;
    // The expectation above does not stop the function. With a needle that is not found `at` is
    // npos, and the second condition then keeps the index inside the text.
    for (size_t i = 0; i < at && i < text.size(); i++) line += text[i] == '\n';
    return line;
}

// Fixture for one conversion at a time: a document is written to a temporary directory,
// vqb_jsdl2submit() fills `req` from it, and what reached standard error is kept for comparison.
// The converter also has state outside the record, which resetJsdl_() clears.
class Jsdl : public ::testing::Test {
protected:
    void TearDown() override {
        // The requirement string belongs to the record's user and is freed here. The other strings
        // of the record are not freed by the fixture; the transfer names are left to the test that
        // asks for them.
        free(req.resReq);
        resetJsdl_();
    }

    struct Result {
        int rc;
        std::string err;
        std::string path;
    };
    // Converts `text` into `req` (a fresh record unless prepared).
    Result convert(const std::string &text, int flag = 1, submit *prepared = nullptr) {
        // A prepared record keeps what its caller put in, as options already given on a command
        // line would be. The caller must have run initSubmit() on it, since that step is skipped
        // here.
        if (prepared == nullptr) {
            // The requirement the option parser gave the last record.
            free(req.resReq);
            initSubmit(&req);
            prepared = &req;
        }
        Result r;
        r.path = dir.write("job.xml", text);
        prepared->jsdlFile = const_cast<char *>(r.path.c_str());
        prepared->jsdlFlag = flag;
        path = r.path;
        // Capturing starts after the document is written and covers the conversion alone, so tests
        // can compare the whole text for equality.
        vqtest::CaptureFd err(2);
        r.rc = vqb_jsdl2submit(prepared, "DEFAULT");
        r.err = err.text();
        return r;
    }
    // Gives the start of a refusal tied to an element, for example "<dir>/job.xml:5:Parsing
    // error:". Refusals of a whole document read "Setting error" instead and carry no line.
    std::string at(const std::string &text, const std::string &needle) {
        return dir.file("job.xml") + ":" + std::to_string(lineOf(text, needle)) + ":Parsing error:";
    }
    vqtest::TempDir dir;
    // Zeroed at the start, so the first free() of resReq, which comes before any initSubmit(),
    // gets a null pointer and does nothing.
    submit req{};
    std::string path;
};

// A null count leaves its element out. The elements come in the order per host, total, hosts,
// which is not the parameter order, and each has a line of its own, so the line in a refusal tells
// which of them was blamed.
std::string counts(const char *perHost, const char *hosts, const char *total) {
    std::string r = "<jsdl:Resources>\n";
    if (perHost) r += std::string("<jsdl:IndividualCPUCount><jsdl:Exact>") + perHost + "</jsdl:Exact></jsdl:IndividualCPUCount>\n";
    if (total) r += std::string("<jsdl:TotalCPUCount><jsdl:Exact>") + total + "</jsdl:Exact></jsdl:TotalCPUCount>\n";
    if (hosts) r += std::string("<jsdl:TotalResourceCount><jsdl:Exact>") + hosts + "</jsdl:Exact></jsdl:TotalResourceCount>\n";
    return r + "</jsdl:Resources>\n";
}

// Any one count can follow from the others: 4 hosts and 8 in total give 8 / 4 = 2 per host, and 2
// per host on 3 hosts give 6 processors. A host count alone asks for that many processors and sets
// no span, as nothing says how they are spread.
TEST_F(Jsdl, ProcessorCounts) {
    struct Case {
        const char *perHost, *hosts, *total;
        int procs;
        const char *resReq;
    } cases[] = {
        {"2", "4", "8", 8, "span[ptile=2]"},
        {nullptr, "4", "8", 8, "span[ptile=2]"},
        {"2", nullptr, nullptr, 2, "span[ptile=2]"},
        {"2", "3", nullptr, 6, "span[ptile=2]"},
        {nullptr, "3", nullptr, 3, nullptr},
        {"2", nullptr, "8", 8, "span[ptile=2]"},
    };
    for (const Case &c : cases) {
        Result r = convert(document(counts(c.perHost, c.hosts, c.total)));
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(req.numProcessors, c.procs);
        // EXPECT_STREQ accepts null pointers, and a null expectation is met only by a null resReq,
        // not by an empty string.
        EXPECT_STREQ(req.resReq, c.resReq);
        resetJsdl_();
    }
    // 2 per host on 3 hosts make 6, which contradicts the total of 8. The refusal points at the
    // host count.
    const std::string text = document(counts("2", "3", "8"));
    Result r = convert(text);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, at(text, "<jsdl:TotalResourceCount>") +
                         "Incorrect values specified for related elements 'IndividualCPUCount', 'TotalCPUCount' and "
                         "'TotalResourceCount'");
    // The line break before the range element puts it one line below TotalCPUCount, so the
    // expected line shows that the inner element is the one reported. The message names the
    // enclosing element first.
    const std::string ranged =
        document("<jsdl:Resources><jsdl:TotalCPUCount>\n<jsdl:UpperBoundedRange>4</jsdl:UpperBoundedRange>"
                 "</jsdl:TotalCPUCount></jsdl:Resources>\n");
    r = convert(ranged);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, at(ranged, "<jsdl:UpperBoundedRange>") +
                         "'TotalCPUCount' is not supported on element 'UpperBoundedRange'");
}

TEST_F(Jsdl, CountsPastTheIntRangeAreRefusedAsTheOptionRefusesThem) {
    // 4294967298 is 2 modulo 2^32: read as an int it would ask for 2.
    struct Case {
        const char *perHost, *hosts, *total;
    } cases[] = {
        {nullptr, nullptr, "4294967298"},
        {"4294967298", nullptr, nullptr},
        {nullptr, "4294967298", nullptr},
        {"65536", "65536", nullptr},  // a product past the int range
        {"3037000500", "3037000500", nullptr},  // and past 64 bits
        {nullptr, nullptr, "99999999999999999999999"},
    };
    for (const Case &c : cases) {
        // The dash stands for an absent count, because a std::string must not be built from a null
        // pointer.
        SCOPED_TRACE(std::string(c.perHost ? c.perHost : "-") + "/" + (c.hosts ? c.hosts : "-") + "/" +
                     (c.total ? c.total : "-"));
        Result r = convert(document(counts(c.perHost, c.hosts, c.total)));
        EXPECT_NE(r.rc, 0);
        EXPECT_NE(r.err.find("Bad argument for option -n"), std::string::npos) << r.err;
        // Catches a count cut down to its low 32 bits, which for 4294967298 leaves 2.
        EXPECT_NE(req.numProcessors, 2);
        resetJsdl_();
    }
}

// The queue is set both by the caller and in the document, and the caller's must win. The argument
// "early" stands before the Executable and is expected to be missing from the command, while x and
// y, which follow it, are appended.
TEST_F(Jsdl, ElementsBecomeOptionsBeneathTheCommandLine) {
    const std::string text = document(
        "<jsdl:JobIdentification><jsdl:JobName>nightly</jsdl:JobName><jsdl:Description>d</jsdl:Description>"
        "<jsdl:JobProject>p1</jsdl:JobProject></jsdl:JobIdentification>\n"
        "<jsdl:Application><jsdl:ApplicationName>app</jsdl:ApplicationName>"
        "<jsdl:ApplicationVersion>2</jsdl:ApplicationVersion>\n"
        "<jsdl-posix:POSIXApplication><jsdl-posix:Argument>early</jsdl-posix:Argument>"
        "<jsdl-posix:Executable>a.out</jsdl-posix:Executable><jsdl-posix:Argument>x</jsdl-posix:Argument>"
        "<jsdl-posix:Argument>y</jsdl-posix:Argument><jsdl-posix:Output>out.txt</jsdl-posix:Output>"
        "<jsdl-posix:WallTimeLimit>30</jsdl-posix:WallTimeLimit></jsdl-posix:POSIXApplication>\n"
        "</jsdl:Application>\n"
        "<jsdl:Resources>\n<jsdl:OperatingSystem>\n <jsdl:OperatingSystemType>\n"
        "  <jsdl:OperatingSystemName>LINUX</jsdl:OperatingSystemName>\n </jsdl:OperatingSystemType>\n"
        "</jsdl:OperatingSystem>\n"
        "<jsdl:IndividualPhysicalMemory><jsdl:Exact>2147483648</jsdl:Exact></jsdl:IndividualPhysicalMemory>\n"
        "<jsdl:ExclusiveExecution>true</jsdl:ExclusiveExecution>\n"
        "<jsdl:CandidateHosts><jsdl:HostName>h1</jsdl:HostName><jsdl:HostName>h2</jsdl:HostName>"
        "</jsdl:CandidateHosts>\n</jsdl:Resources>\n",
        "<vqd:SchedulerParams><vqd:Queue>docq</vqd:Queue>"
        "<vqd:ResourceRequirements>rusage[mem=1]</vqd:ResourceRequirements></vqd:SchedulerParams>\n");
    initSubmit(&req);
    req.queue = const_cast<char *>("cmdq");
    // The option bit goes with the value: it marks the queue as already given.
    req.options |= SUB_QUEUE;
    Result r = convert(text, 1, &req);
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_STREQ(req.queue, "cmdq");
    EXPECT_STREQ(req.jobName, "nightly");
    EXPECT_STREQ(req.projectName, "p1");
    EXPECT_STREQ(req.app, "app 2");
    EXPECT_STREQ(req.command, "a.out x y");
    EXPECT_STREQ(req.outFile, "out.txt");
    EXPECT_EQ(req.options & SUB_EXCLUSIVE, SUB_EXCLUSIVE);
    EXPECT_EQ(req.numAskedHosts, 2);
    // The memory is given in bytes and comes out in megabytes: 2147483648 / 1048576 = 2048.0.
    // Conditions from Resources are joined in one select section, and the requirement from
    // SchedulerParams follows it.
    EXPECT_STREQ(req.resReq, "select[osname==LINUX && mem==2048.0] rusage[mem=1]");

    // Written compactly, the operating system type has no text of its own:
    // its value is missing.
    const std::string compact = document(
        "<jsdl:Resources><jsdl:OperatingSystem>\n<jsdl:OperatingSystemType><jsdl:OperatingSystemName>LINUX"
        "</jsdl:OperatingSystemName></jsdl:OperatingSystemType></jsdl:OperatingSystem></jsdl:Resources>\n");
    r = convert(compact);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, at(compact, "<jsdl:OperatingSystemType>") + "NULL value is not allowed");
}

TEST_F(Jsdl, RefusedElements) {
    struct Case {
        std::string desc, more;
        // With 0 the extension element SchedulerParams is unknown, although the same element is
        // accepted with 1.
        int flag;
        // The first is the tag whose line the refusal must name, the second the beginning of the
        // message, not necessarily all of it.
        std::string lineOfText, message;
    } cases[] = {
        {"", "<vqd:SchedulerParams><vqd:Queue>q</vqd:Queue></vqd:SchedulerParams>\n", 0, "<vqd:SchedulerParams>",
         "Unknown element:'SchedulerParams'"},
        {"<jsdl:Bogus/>\n", "", 1, "<jsdl:Bogus/>", "Unknown element:'Bogus'"},
        {"<jsdl:JobIdentification><JobName>x</JobName></jsdl:JobIdentification>\n", "", 1, "<JobName>",
         "Unknown element:'JobName'"},
        {"<jsdl:JobIdentification>\n<jsdl:JobAnnotation>a</jsdl:JobAnnotation></jsdl:JobIdentification>\n", "", 1,
         "<jsdl:JobAnnotation>", "Element:'JobAnnotation' has no mapping in VQD"},
        {"<jsdl:Application><jsdl-posix:POSIXApplication>\n<jsdl-posix:Input filesystemName=\"f\">in"
         "</jsdl-posix:Input></jsdl-posix:POSIXApplication></jsdl:Application>\n",
         "", 1, "<jsdl-posix:Input", "'filesystemName' is not supported on element 'Input'"},
        {"<jsdl:Application>\n<jsdl:ApplicationVersion>1</jsdl:ApplicationVersion></jsdl:Application>\n", "", 1,
         "<jsdl:ApplicationVersion>",
         "Element 'ApplicationVersion' depends on element 'ApplicationName'. You must define both elements in the "
         "JSDL file"},
        {"", "<vqd:SchedulerParams>\n<vqd:Queue/></vqd:SchedulerParams>\n", 1, "<vqd:Queue/>",
         "NULL value is not allowed"},
        {"<jsdl:DataStaging><jsdl:FileName>f</jsdl:FileName>\n<jsdl:CreationFlag>append</jsdl:CreationFlag>"
         "<jsdl:Source> <jsdl:URI>s</jsdl:URI></jsdl:Source></jsdl:DataStaging>\n",
         "", 1, "<jsdl:CreationFlag>",
         "The job cannot run as specified. 'append' is an incorrect value under the current context"},
        {"<jsdl:DataStaging><jsdl:FileName>f</jsdl:FileName>\n<jsdl:CreationFlag>" + std::string(400, 'z') +
             "</jsdl:CreationFlag></jsdl:DataStaging>\n",
         "", 1, "<jsdl:CreationFlag>",
         "The job cannot run as specified. '" + std::string(400, 'z').substr(0, 170)},
    };
    for (const Case &c : cases) {
        const std::string text = document(c.desc, c.more);
        Result r = convert(text, c.flag);
        EXPECT_EQ(r.rc, 1) << text;
        // Only the beginning is compared, because the last case expects its 400 letters to be cut
        // off somewhere after the 170th.
        EXPECT_EQ(r.err.substr(0, at(text, c.lineOfText).size() + c.message.size()), at(text, c.lineOfText) + c.message)
            << text;
        // The message area is bounded.
        EXPECT_LT(r.err.size(), at(text, c.lineOfText).size() + 256) << text;
    }
}

// subFn takes the URI and execFn the FileName in both directions, for a Source as for a Target.
// The flag "append" passes here with a Target, whereas with a Source it is refused.
TEST_F(Jsdl, DataStagingBecomesTransfers) {
    const std::string text = document(
        "<jsdl:DataStaging><jsdl:FileName>in.dat</jsdl:FileName><jsdl:CreationFlag>OVERWRITE</jsdl:CreationFlag>"
        "<jsdl:Source> <jsdl:URI>/home/u/in.dat</jsdl:URI></jsdl:Source></jsdl:DataStaging>\n"
        "<jsdl:DataStaging><jsdl:FileName>out.dat</jsdl:FileName><jsdl:CreationFlag>append</jsdl:CreationFlag>"
        "<jsdl:Target> <jsdl:URI>/home/u/out.dat</jsdl:URI></jsdl:Target></jsdl:DataStaging>\n");
    Result r = convert(text);
    ASSERT_EQ(r.rc, 0) << r.err;
    // Must stop the test on a mismatch, since the lines below index both entries.
    ASSERT_EQ(req.nxf, 2);
    EXPECT_STREQ(req.xf[0].subFn, "/home/u/in.dat");
    EXPECT_STREQ(req.xf[0].execFn, "in.dat");
    EXPECT_STREQ(req.xf[1].subFn, "/home/u/out.dat");
    EXPECT_STREQ(req.xf[1].execFn, "out.dat");
    // The file names of each transfer are the caller's to free.
    for (int i = 0; i < req.nxf; i++) {
        free(req.xf[i].subFn);
        free(req.xf[i].execFn);
    }
}

TEST_F(Jsdl, DocumentsThatAreNoJsdl) {
    const std::string invalid =
        ":Setting error:Not a valid JSDL document. Check the JSDL file for compliance with the current JSDL "
        "specification and extensions";
    const std::string secret = dir.write("secret", "top secret\n");
    // In turn: no XML, a root without the namespace, the right namespace with the wrong root, and
    // two documents with a DTD. Neither of those refers to its entities in the body, so the DTD
    // itself has to be the ground for refusal.
    const std::string docs[] = {
        "not xml at all",
        "<?xml version=\"1.0\"?><JobDefinition/>",
        std::string("<?xml version=\"1.0\"?><j:JobDescription xmlns:j=\"") + JSDL_NS_CORE + "\"/>",
        // Entities are never expanded nor fetched: a document with a DTD is
        // refused.
        "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>\n" +
            kHead.substr(kHead.find('\n') + 1) + "<jsdl:JobDescription/>" + kTail,
        "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY x SYSTEM \"file://" + secret + "\">]>\n" +
            kHead.substr(kHead.find('\n') + 1) + "<jsdl:JobDescription/>" + kTail,
    };
    for (const std::string &text : docs) {
        Result r = convert(text);
        EXPECT_EQ(r.rc, 1) << text;
        // A parser diagnostic may come first, so the last match is taken, and from there the text
        // must be the refusal and nothing more.
        const size_t tail = r.err.rfind(dir.file("job.xml") + ":Setting error:");
        ASSERT_NE(tail, std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(tail), dir.file("job.xml") + invalid);
        EXPECT_EQ(r.err.find("top secret"), std::string::npos);
    }
    // A FIFO is not waited on.
    const std::string fifo = dir.file("fifo");
    // Nothing ever opens the writing end, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    initSubmit(&req);
    req.jsdlFile = const_cast<char *>(fifo.c_str());
    req.jsdlFlag = 1;
    {
        vqtest::CaptureFd err(2);
        EXPECT_EQ(vqb_jsdl2submit(&req, "DEFAULT"), 1);
        EXPECT_EQ(err.text(), fifo + invalid);
    }
    // A file that is not there.
    initSubmit(&req);
    req.jsdlFile = const_cast<char *>("/nonexistent/job.xml");
    req.jsdlFlag = 1;
    vqtest::CaptureFd err(2);
    EXPECT_EQ(vqb_jsdl2submit(&req, "DEFAULT"), 1);
    EXPECT_NE(err.text().find("/nonexistent/job.xml" + invalid), std::string::npos);
}

// In a set-user-ID or set-group-ID run the document is read with the
// invoker's rights: one only the program may read is refused as no JSDL
// document, and nothing of it shows, neither the command it names nor,
// for a file that is no XML, a parser diagnostic quoting its first line.
TEST_F(Jsdl, PrivilegedRunReadsTheDocumentAsTheInvoker) {
    if (!vqtest::setIdRunsPossible()) GTEST_SKIP() << vqtest::kSetIdSkip;
    // The invoker must be able to pass through the directory. Otherwise the refusals would come
    // from the directory rather than the file's mode, and the readable case could not succeed.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string invalid =
        ":Setting error:Not a valid JSDL document. Check the JSDL file for compliance with the current JSDL "
        "specification and extensions";
    const std::string jsdl = dir.write(
        "job.xml", document("<jsdl:Application><jsdl-posix:POSIXApplication><jsdl-posix:Executable>secret-cmd"
                            "</jsdl-posix:Executable></jsdl-posix:POSIXApplication></jsdl:Application>\n"));
    const std::string notXml = dir.write("plain", "secret first line\n");
    struct Case {
        const std::string *file;
        int kind;
        mode_t mode;
        int rc;  // what the conversion gives
    } cases[] = {
        {&jsdl, vqtest::kSetUid, 0600, 1},
        {&jsdl, vqtest::kSetGid, 0640, 1},
        {&notXml, vqtest::kSetUid, 0600, 1},
        {&notXml, vqtest::kSetGid, 0640, 1},
        {&jsdl, vqtest::kSetUid | vqtest::kSetGid, 0644, 0},  // the invoker may read it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(*c.file + " kind " + std::to_string(c.kind));
        vqtest::ownForProgram(*c.file, c.mode);
        // The checks are made in the child and come back as its result, with a number for each
        // kind of failure.
        const int rc = vqtest::runAsSetIdChild(c.kind, [&] {
            initSubmit(&req);
            req.jsdlFile = const_cast<char *>(c.file->c_str());
            req.jsdlFlag = 1;
            std::string err;
            int got;
            {
                vqtest::CaptureFd e(2);
                got = vqb_jsdl2submit(&req, "DEFAULT");
                err = e.text();
            }
            // 10 or 11 means the conversion itself gave the wrong result, 2 that the command is
            // missing after a success, 3 that standard error held anything but the refusal, and 4
            // that a refused document still left a command.
            if (got != c.rc) return 10 + got;
            if (got == 0) return req.command != nullptr && strstr(req.command, "secret-cmd") != nullptr ? 0 : 2;
            if (err != *c.file + invalid) return 3;  // no diagnostic before the refusal
            return req.command == nullptr ? 0 : 4;
        });
        EXPECT_EQ(rc, 0);
    }
}

}  // namespace
