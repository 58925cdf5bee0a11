// Release of the provisioning add-on's records. Under the sanitizers a text
// left behind is a leak and one freed twice a fault.
#include "batch/extras/provision_free.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// The array and its strings are separate allocations, so a release has to free the n strings first
// and then the array.
char **names(int n) {
    char **a = static_cast<char **>(calloc(static_cast<size_t>(n), sizeof(char *)));
    for (int i = 0; i < n; i++) a[i] = strdup("n");
    return a;
}

TEST(ProvisionRelease, HostsAndTheirReply) {
    vxHostDataReply reply{};
    reply.numHosts = 2;
    reply.hosts = static_cast<vxHostDataEnt *>(calloc(2, sizeof(vxHostDataEnt)));
    for (int i = 0; i < 2; i++) {
        vxHostDataEnt &h = reply.hosts[i];
        for (char *&t : h.texts) t = strdup("t");
        h.numNames = 2;
        h.names = names(2);
        h.numJobs = 1;
        h.jobIds = static_cast<int64_t *>(calloc(1, sizeof(int64_t)));
    }
    // Releases one host ahead of its reply. Its names are then null while numNames is still 2, so
    // the reply's release, which meets this host again, has to go by the pointer and not by the
    // count.
    freeVxHostInfoEnt(&reply.hosts[0]);
    EXPECT_EQ(reply.hosts[0].texts[11], nullptr);
    EXPECT_EQ(reply.hosts[0].names, nullptr);
    EXPECT_EQ(reply.hosts[0].numNames, 2);  // the count stays
    freeVxHostDataReply(&reply);            // the first host again: nothing more
    EXPECT_EQ(reply.hosts, nullptr);
    EXPECT_EQ(reply.numHosts, 0);
    // A count of 5 without an array: walking by the count alone would read through null.
    vxHostDataReply empty{5, nullptr, 0};
    freeVxHostDataReply(&empty);
    EXPECT_EQ(empty.numHosts, 5);  // no array: untouched
    freeVxHostInfoEnt(nullptr);
}

TEST(ProvisionRelease, TemplatesParametersAndRequests) {
    vxTemplateDataReply reply{};
    reply.numTemplates = 1;
    reply.templates = static_cast<vxTemplateInfoEnt *>(calloc(1, sizeof(vxTemplateInfoEnt)));
    vxTemplateInfoEnt &t = reply.templates[0];
    // Only the first and last texts are set; those between stay null from calloc, and the release
    // has to cope with the gaps.
    t.text1 = strdup("a");
    t.text7 = strdup("g");
    t.numNames1 = 1;
    t.names1 = names(1);
    // The two lists differ in length, so mixing up their counts would leak a name or read past the
    // shorter list.
    t.numNames2 = 2;
    t.names2 = names(2);
    freeVxTemplateDataReply(&reply);
    EXPECT_EQ(reply.templates, nullptr);
    EXPECT_EQ(reply.numTemplates, 0);

    // A count of 0 releases nothing, even with an array.
    vxTemplateDataReply none{0, static_cast<vxTemplateInfoEnt *>(calloc(1, sizeof(vxTemplateInfoEnt)))};
    // Remembered so the test can free the array that the release leaves alone.
    vxTemplateInfoEnt *kept = none.templates;
    freeVxTemplateDataReply(&none);
    EXPECT_EQ(none.templates, kept);
    free(kept);

    vxParameterDataReply params{};
    params.text1 = strdup("1");
    params.text7 = strdup("7");
    freeVxParameterDataReply(&params);
    EXPECT_EQ(params.text1, nullptr);
    EXPECT_EQ(params.text7, nullptr);
    freeVxParameterDataReply(nullptr);
    freeVxTemplateInfoEnt(nullptr);
}

}  // namespace
