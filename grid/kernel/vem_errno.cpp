#include "grid/kernel/vem_errno.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "grid/transport/thread_prims.h"

int threadSafeLibrary = 1;
int use_tsd_key = 0;

namespace {

int gProcessErrno = 0;
pthread_key_t gErrnoKey;
pthread_once_t gErrnoKeyOnce = PTHREAD_ONCE_INIT;
pthread_mutex_t gLibraryLock = PTHREAD_MUTEX_INITIALIZER;

void makeErrnoKey() {
    int status = pthread_key_create(&gErrnoKey, free);
    assert(status == 0);
    if (status != 0) abort();
    use_tsd_key = 1;
}

const char *const kErrList[VEM_NERR] = {
    /* 0 */ "",
    /* 1 */ "Bad arguments for APIs",
    /* 2 */ "Cannot allocate memory",
    /* 3 */ "XDR encode/decode error",
    /* 4 */ "Allocation does not exist or cannot be used by client",
    /* 5 */ "API or service is not implemented",
    /* 6 */ "Activity does not exist",
    /* 7 */ "PXM host is not container execution host",
    /* 8 */ "Obsolete status update",
    /* 9 */ "Unexpected status update",
    /* 10 */ "Pxm is unreachable",
    /* 11 */ "Failed to create a new process",
    /* 12 */ "Unrecognized user",
    /* 13 */ "Bad protocol message",
    /* 14 */ "Failed to deliver signal to container, please retry",
    /* 15 */ "No container id can be used now",
    /* 16 */ "Container has already finished",
    /* 17 */ "Container is being signalled",
    /* 18 */ "Host is unknown or unresolved",
    /* 19 */ "Unregistered client",
    /* 20 */ "Execution resource does not belong to the allocation",
    /* 21 */ "Host is unavailable",
    /* 22 */ "Container id already in use",
    /* 23 */ "No allocation id can be used now",
    /* 24 */ "Recoverable client name in use",
    /* 25 */ "The cluster is not responding",
    /* 26 */ "A socket operation has failed",
    /* 27 */ "Operation timed out",
    /* 28 */ "A thread operation has failed",
    /* 29 */ "No such resource group",
    /* 30 */ "No such consumer",
    /* 31 */ "System error",
    /* 32 */ "Unknown event",
    /* 33 */ "Incorrect file format",
    /* 34 */ "The end of vem status or event file",
    /* 35 */ "Specified path exists, but is not a directory",
    /* 36 */ "Host is closed",
    /* 37 */ "Pxm fails to start container",
    /* 38 */ "Bad resource requirement specification",
    /* 39 */ "Bad numeric range specified",
    /* 40 */ "No such client",
    /* 41 */ "Bad syntax in ruk.conf",
    /* 42 */ "Bad configuration environment",
    /* 43 */ "Authentication failed",
    /* 44 */ "You do not have the user privileges to perform this action",
    /* 45 */ "Not logged on",
    /* 46 */ "Not well-formed XML",
    /* 47 */ "Invalid XML document",
    /* 48 */ "No such parameter",
    /* 49 */ "Security library initialization failed",
    /* 50 */ "Already authenticated",
    /* 51 */ "No such user name in RUK database",
    /* 52 */ "User name is in use",
    /* 53 */ "User is not granted the role",
    /* 54 */ "Consumer has allocation request",
    /* 55 */ "Consumer already exists",
    /* 56 */ "Consumer belongs to wrong resource group",
    /* 57 */ "Invalid policy configuration",
    /* 58 */ "No execution user defined ",
    /* 59 */ "Consumer hierarchy is not consistent with server-side configuration",
    /* 60 */ "Bad time window configuration",
    /* 61 */ "Bad ownership configuration",
    /* 62 */ "Parent of target consumer does not exist",
    /* 63 */ "Bad resource distribution request",
    /* 64 */ "Recover in processing",
    /* 65 */ "Not a leaf node",
    /* 66 */ "Authentication failed, credential expired",
    /* 67 */
    "Authentication failed, because the clock settings of the client host and management host differ",
    /* 68 */ "Authentication failed, unknown user",
    /* 69 */ "Default cluster administrator cannot be deleted",
    /* 70 */ "KIO operation failed, please refer to daemon log files for details",
    /* 71 */ "Cluster administrator role cannot be removed from default cluster administrator",
    /* 72 */ "User name length exceeded limit",
    /* 73 */ "Password length exceeded limit",
    /* 74 */ "Must log on as cluster administrator",
    /* 75 */ "File operation failed",
    /* 76 */ "Consumer not found in resource group",
    /* 77 */ "Policy tree does not exist",
    /* 78 */ "Resource group does not exist",
    /* 79 */ "Resource group already exists",
    /* 80 */ "A current or pending allocation uses this resource group",
    /* 81 */ "Consumer name already exists",
    /* 82 */ "Host(s) not in the blocked list of the allocation",
    /* 83 */ "LOST_AND_FOUND is reserved for system use, no operation is allowed on this resource group",
    /* 84 */ "SSL server certificate authentication fail",
    /* 85 */ "SSL configuration error",
    /* 86 */ "SSL API failed",
    /* 87 */ "The request is refused because corekd only allow SSL connection",
    /* 88 */
    "The consumer is not a leaf consumer in the resource distribution tree associated with the specified "
    "resource group",
    /* 89 */ "SSL is not implemented",
    /* 90 */
    "Cannot create a consumer named LOST_AND_FOUND. This name is a keyword reserved for internal system use. "
    "Create a consumer with a different name.",
    /* 91 */
    "The host has an invalid host priority. You can only activate a host with a priority within the "
    "established range",
    /* 92 */
    "Switching from anonymous session to logged on session is not permitted. Unregister the client and logon "
    "again",
    /* 93 */
    "While in simplified workload execution mode, the execution user should be null or the cluster "
    "administrator OS account.",
    /* 94 */ "The resource requirement contains invalid (dynamic resource) requirements for resource group.",
    /* 95 */ "The user group doesn't exist",
    /* 96 */ "The name is already used by other another user group",
    /* 97 */ "Bad name specified for user group",
    /* 98 */ "The user is already group's member",
    /* 99 */ "The user is not a member of the group",
    /* 100 */ "Security plugin error",
    /* 101 */ "Security plugin doesn't support this function",
    /* 102 */ "Invalid scheduler decision ID",
    /* 103 */ "No such plugin",
    /* 104 */ "The specified function is not implemnented by plugin",
    /* 105 */ "The input formula is not valid.",
    /* 106 */
    "Allocation release request is refused: The system cannot release more slots than are currently free. "
    "The slots may already be recalled by RUK",
    /* 107 */ "Duplicate event",
    /* 108 */ "Group is not granted the role",
    /* 109 */ "Allocation diagnose failed in scheduler",
    /* 110 */ "Allocation is idle, requested max is zero",
    /* 111 */
    "Invalid consumer name.The consumer name cannot exceed 40 characters and  must be a valid character "
    "string.Invalid characters are: \"<>&?|*:/",
    /* 112 */ "The role is already defined",
    /* 113 */ "No such role",
    /* 114 */ "Authorization libraray initialization failed",
    /* 115 */
    "You cannot change the policy parameter configuration from non-exclusive to exclusive or from exclusive "
    "to non-exclusive while workload is running.",
    /* 116 */
    "Multiple hosts found in blocked list of the allocation for one or more of the specified host names. "
    "Specify host name with fully qualified domain name",
    /* 117 */ "Thread local storage not properly initialized",
    /* 118 */ "The result of the API call is not ready becuase it is in a chunk",
    /* 119 */ "vem_startchunk was not properly called",
    /* 120 */ "A comment is required for this operation",
    /* 121 */ "CLUSTER_ADMIN has been restricted from user privilege",
    /* 122 */ "CLUSTER_USER_ADMIN cannot be CONSUMER_ADMIN|CONSUMER_USER at the same time",
    /* 123 */
    "A CLUSTER_USER_ADMIN cannot administer users with CLUSTER_ADMIN or CLUSTER_USER_ADMIN roles; therefore, "
    "the user delete operation failed. To delete the user, first unassign the role of CLUSTER_USER_ADMIN by "
    "logging on with CLUSTER_ADMIN without restriction, and then try to delete the user again",
    /* 124 */
    "Host must be in the following state to be removed: Host previously joined the cluster dynamically; Host "
    "is closed or unavailable; Host has no workload. To clean up workload in a host, try closing it with "
    "reclaim",
    /* 125 */ "Host is being removed from the cluster",
    /* 126 */
    "Slots alert event is disabled. The value was set successfully but will not take effect unless "
    "RUK_MINIMUM_SLOTS_ALERT=Y in ruk.conf",
    /* 127 */ "This operation can only be performed on a host that has dynamically joined the cluster",
    /* 128 */ "This operation cannot be performed on a host that is open",
    /* 129 */ "The host has running workload",
    /* 130 */ "Failed to get cluster admins",
    /* 131 */ "The read-only admin cannot perform this operation",
    /* 132 */ "You cannot assign other roles to a read-only user",
    /* 133 */ "You cannot assign the read-only role to a user account that was granted other roles",
    /* 134 */ "The specified agent ID is not valid",
    /* 135 */ "The specified instance ID is not valid",
    /* 136 */ "No such topology namespace",
    /* 137 */
    "Security library loading failed. Possible reasons: <1> wrong RUK_SEC_PLUGIN was set <2> the specified "
    "security library has a problem. Check the RUK_SEC_PLUGIN set in ruk.conf or set by env",
    /* 138 */ "The requested operation is partially successful",
    /* 139 */ "Host(s) already in the blocked list of the allocation",
    /* 140 */ "Consumer Administrator does not have permission to update priority of root consumer",
    /* 141 */ "Consumer Administrator does not have permission to update sharing policy of root consumer",
    /* 142 */ "Consumer Administrator does not have permission to update lending policy of root consumer",
    /* 143 */ "Consumer Administrator does not have permission to update borrowing policy of root consumer",
};

}  // namespace

int *__vem_errno_location(void) {
    if (threadSafeLibrary == 0) return &gProcessErrno;
    pthread_once(&gErrnoKeyOnce, makeErrnoKey);
    // After vem_delete_thread_key the process-wide number serves.
    if (!use_tsd_key) return &gProcessErrno;
    auto *num = static_cast<int *>(pthread_getspecific(gErrnoKey));
    if (num != nullptr) return num;
    num = static_cast<int *>(calloc(1, sizeof(int)));
    if (num == nullptr) return &gProcessErrno;
    if (pthread_setspecific(gErrnoKey, num) != 0) {
        free(num);
        return &gProcessErrno;
    }
    return num;
}

const char *vem_strerror(int num) {
    if (num < 0 || num >= VEM_NERR) return "Unknown RUK error";
    return kErrList[num];
}

void vem_perror(const char *prefix) {
    if (prefix != nullptr && prefix[0] != '\0') fprintf(stderr, "%s: ", prefix);
    int num = vemerrno;
    if (num < 0 || num >= VEM_NERR)
        fprintf(stderr, "Unknown VEM error %d.\n", num);
    else
        fprintf(stderr, "%s.\n", kErrList[num]);
}

int vem_threadsafe(int *once, pthread_mutex_t *mutex) {
    if (threadSafeLibrary == 0) return 0;
    if (__atomic_load_n(once, __ATOMIC_ACQUIRE) == 0) {
        pthread_mutex_lock(&gLibraryLock);
        if (*once == 0) {
            vem_mutex_create(mutex);
            __atomic_store_n(once, 1, __ATOMIC_RELEASE);
        }
        pthread_mutex_unlock(&gLibraryLock);
    }
    return threadSafeLibrary;
}

void vem_delete_thread_key(void) {
    pthread_once(&gErrnoKeyOnce, makeErrnoKey);
    if (!use_tsd_key) return;
    use_tsd_key = 0;
    pthread_key_delete(gErrnoKey);
}
