#include "grid/svcctl/rsc_errno.h"

#include <cstdio>

int rscerrno = 0;

// Where the controller's service definition schema is published; text 41
// ends with it.
#define RSC_SCHEMA_ADDRESS "service_definition.xsd"

namespace {

const char kUnknown[] = "Unknown RUK serivce controller error";

}  // namespace

const char *const rsc_errlist[RSC_NERR + 1] = {
    "",                                           // 0
    "Bad arguments for APIs",                     // 1
    "No memory",                                  // 2
    "RUKSC XDR error",                            // 3
    "Service not implemented yet",                // 4
    "Service already exists",                     // 5
    "Service does not exist",                     // 6
    "Service is in DEALLOCATING state",           // 7
    "RUKSC does not respond",                     // 8
    "System errors, use errno",                   // 9
    "Socket operation has failed",                // 10
    "Operation timed out",                        // 11
    "Cannot contact RUK master",                  // 12
    "Authentication failed",                      // 13
    "Not logged on as cluster admin",             // 14
    "Not authenticated",                          // 15
    "Security libraray initialization failed",    // 16
    "Authentication failed, credential expired",  // 17
    "Bad protocol message",                       // 18
    "Already authenticated",                      // 19
    "Authentication failed, the clock settings of the client hostand management host differ",
    "Authentication failed, unknown user",  // 21
    "This service failed to register. The XML format for the file is invalid",
    "There was a problem creating this service profile. Try again",
    "No such service instance of specified service",        // 24
    "No such allocated resource of specified service",      // 25
    "Create thread error",                                  // 26
    "Has already subscribed to notification",               // 27
    "Conflict flags to control instance",                   // 28
    "service does not have allocation",                     // 29
    "Host was not in the block list of the service alloc",  // 30
    "Can not unblock host from service alloc",              // 31
    "SSL server certificate authentication fail",           // 32
    "SSL configuration error",                              // 33
    "SSL API failed",                                       // 34
    "Changes are not permitted for some service profile parameters",
    "This service is being removed from the directory of services",
    "You have specified an invalid ControlWaitPeriod duration, or you have not defined the JobController. "
    "You must define both the ControlWaitPeriod and the JobController",
    "You have specified an invalid MinInstances or MaxInstances value. The values for MinInstances and "
    "MaxInstances must be greater than 0. The specifed value for MaxInstances must not be less than "
    "MinInstances",
    "You have not properly defined the Attribute name in the ActivityDescription section. You must define "
    "the Attribute name as 'hostType'",
    "You have not properly defined the Attribute type in the ActivityDescription section. You must define "
    "the Attribute type as 'xsd:string'",
    "You have not defined the ResourceType in the ResourceSpecification according to the schema. You must "
    "align the ResourceType with the schema, as defined here: " RSC_SCHEMA_ADDRESS,
    "You have specified an invalid Rlimit integer value. The value must be greater than 0 and less than "
    "9223372036854775807",
    "You have specified an invalid Rlimit type. You must define the Rlimit type as 'soft' or 'hard'",
    "You have specified an invalid Rlimit name. You must define Rlimit as CPU, FSIZE, DATA, STACK, CORE,  "
    "RSS, NOFILE, or VMEM",
    "You have specified an invalid Dependency type. You must define the Dependency type as 'OnStart'",
    "You have not specified a value in the Dependency section. You must specify a service name",
    "You have specified an invalid integer value. The value must be greater than 0 and less than 2147483647",
    "You have added an Activity Name. Currently, your input will be overwritten by a system default value",
    "You have not specified a value in Attribute of Activity Description section. You must specify an RUK "
    "host type or 'all'",
    "You have specified an incorrect version of the service",  // 50
    "You have specified an invalid Exit Value. The value must not be 0 and be greater than -2147483648, less "
    "than 2147483647",
    "Cannot realloc allocation for the specified service",         // 52
    "The service with STARTED or ALLOCATING state can be frozen",  // 53
    "The service with FROZEN state can be unfrozen",               // 54
    "Fail to update status",                                       // 55
    "Fail to migrate host for service with frozen state",          // 56
    "Fail to migrate the host because there are service instances with HOLD state on the host",
    "Fail to migrate host because all service instances are in FINSIH state on the host",
    "The other host has failed the application too many times. Please try 5 minutes later",
    kUnknown,  // 60
    kUnknown,  // 61
    kUnknown,  // 62
    kUnknown,  // 63
    kUnknown,  // 64
    kUnknown,  // 65
    kUnknown,  // 66
    kUnknown,  // 67
    kUnknown,  // 68
    kUnknown,  // 69
    kUnknown,  // 70
    kUnknown,  // 71
    kUnknown,  // 72
    kUnknown,  // 73
    kUnknown,  // 74
    kUnknown,  // 75
    kUnknown,  // 76
    kUnknown,  // 77
    kUnknown,  // 78
    kUnknown,  // 79
    kUnknown,  // 80
    kUnknown,  // 81
    kUnknown,  // 82
    kUnknown,  // 83
    kUnknown,  // 84
    kUnknown,  // 85
    kUnknown,  // 86
    kUnknown,  // 87
    kUnknown,  // 88
    kUnknown,  // 89
    kUnknown,  // 90
    kUnknown,  // 91
    kUnknown,  // 92
    kUnknown,  // 93
    kUnknown,  // 94
    kUnknown,  // 95
    kUnknown,  // 96
    kUnknown,  // 97
    kUnknown,  // 98
    kUnknown,  // 99
    "",        // 100
    "Not enough service instances were specified to reduce MaxInstances.",
    "Not enough slots can be freed to reduce MaxInstances. MaxInstancesPerSlot service instances on the same "
    "host must be released to free a slot.",
    "Service must be in ALLOCATING or STARTED state.",  // 103
    nullptr,
};

const char *rsc_strerror(int num) {
    if (num < 0 || num >= RSC_NERR) return kUnknown;
    return rsc_errlist[num];
}

void rsc_perror(const char *prefix) {
    if (prefix != nullptr && prefix[0] != '\0') fprintf(stderr, "%s: ", prefix);
    if (rscerrno < 0 || rscerrno >= RSC_NERR)
        fprintf(stderr, "Unknown RUK service controller error %d\n", rscerrno);
    else
        fprintf(stderr, "%s\n", rsc_errlist[rscerrno]);
}
