/*
 * Checks the batch library's error reporting from the number to the printed line. A hand-written
 * table of texts is compared with vqb_errmsg and with what vqb_sysmsg returns, then come the two
 * numbers whose text is extended by a lower-level error, and then the functions that put a prefix
 * before the text and print or return it. The last part covers four waiting notices that a
 * configuration parameter can replace or silence. The tests share global state: they set vqberrno,
 * vqerrno, errno or a vqbParams entry just before the call that reads it, and capture descriptor 2
 * around calls that print.
 */
#include "batch/core/batch_errno.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/runtime/vq_errno.h"
#include "batch/core/vqb_init.h"
#include "tests/support/test_support.h"

namespace {

// Pairs an error number with its text. The number is written out and not taken from the row
// position, because the table has gaps: after row 72 comes row 74, so position and number differ
// from there on.
struct TextRow {
    // Used as an index into vqb_errmsg, so it has to lie between 0 and VQB_NERR - 1. The table
    // test checks this before it uses the number.
    int num;
    // Written as a raw string with the delimiter t, so quotes, backslashes and parentheses stand
    // for themselves. A text may end in its own parenthesis, as "limit(s)" in row 39 does, since
    // only the sequence of parenthesis, t and quote closes the literal. Percent signs are literal
    // too: row 264 really contains two of them before the s.
    const char *text;
};

// The batch error texts as the system prints them, one row per number.
// Numbers 73, 244, 245, 284 and 450 have no text; 542 is checked apart.
const TextRow kTexts[] = {
    {0, R"t(No error)t"},
    {1, R"t(No matching job found)t"},
    {2, R"t(Job has not started yet)t"},
    {3, R"t(Job has already started)t"},
    {4, R"t(Job has already finished)t"},
    {5, R"t(Error 5)t"},
    {6, R"t(Dependency condition syntax error)t"},
    {7, R"t(Queue does not accept EXCLUSIVE jobs)t"},
    {8, R"t(Root job submission is disabled)t"},
    {9, R"t(Job is already being migrated)t"},
    {10, R"t(Job is not checkpointable)t"},
    {11, R"t(No output so far)t"},
    {12, R"t(No job Id can be used now)t"},
    {13, R"t(Queue only accepts interactive jobs)t"},
    {14, R"t(Queue does not accept interactive jobs)t"},
    {15, R"t(No user is defined in the vqb.users file)t"},
    {16, R"t(Unknown user)t"},
    {17, R"t(User permission denied)t"},
    {18, R"t(No such queue)t"},
    {19, R"t(Queue name must be specified)t"},
    {20, R"t(Queue has been closed)t"},
    {21, R"t(Not activated because queue windows are closed)t"},
    {22, R"t(User cannot use the queue)t"},
    {23, R"t(Bad host name, host group name or cluster name)t"},
    {24, R"t(Too many processors requested)t"},
    {25, R"t(No host partition defined in the system)t"},
    {26, R"t(No such host partition)t"},
    {27, R"t(No user/host group defined in the system)t"},
    {28, R"t(No such user/host group or cluster name)t"},
    {29, R"t(Host or host group is not used by the queue)t"},
    {30, R"t(Queue does not have enough per-user job slots)t"},
    {31, R"t(Current host is more suitable at this time)t"},
    {32, R"t(Checkpoint log is not found or is corrupted)t"},
    {33, R"t(Queue does not have enough per-processor job slots)t"},
    {34, R"t(Request from non-VQD host rejected)t"},
    {35, R"t(Bad argument)t"},
    {36, R"t(Bad time specification)t"},
    {37, R"t(Start time is later than termination time)t"},
    {38, R"t(Bad CPU limit specification)t"},
    {39, R"t(Cannot exceed queue's hard limit(s))t"},
    {40, R"t(Empty job)t"},
    {41, R"t(Signal not supported)t"},
    {42, R"t(Bad job name)t"},
    {43, R"t(The destination queue has reached its job limit)t"},
    {44, R"t(Job termination time cannot be in the past)t"},
    {45, R"t(Unknown event)t"},
    {46, R"t(Bad event format)t"},
    {47, R"t(End of file)t"},
    {48, R"t(Error 48)t"},
    {49, R"t(Error 49)t"},
    {50, R"t(Master batch daemon internal error)t"},
    {51, R"t(Slave batch daemon internal error)t"},
    {52, R"t(Batch library internal error)t"},
    {53, R"t(Failed in an VQD library call)t"},
    {54, R"t(System call failed)t"},
    {55, R"t(Cannot allocate memory)t"},
    {56, R"t(Batch service not registered)t"},
    {57, R"t(VQB_SHAREDIR not defined)t"},
    {58, R"t(Checkpoint system call failed)t"},
    {59, R"t(Batch daemon cannot fork)t"},
    {60, R"t(Batch protocol error)t"},
    {61, R"t(XDR encode/decode error)t"},
    {62, R"t(Fail to bind to an appropriate port number)t"},
    {63, R"t(Contacting batch daemon: Communication timeout)t"},
    {64, R"t(Timeout on connect call to server)t"},
    {65, R"t(Connection refused by server)t"},
    {66, R"t(Server connection already exists)t"},
    {67, R"t(Server is not connected)t"},
    {68, R"t(Unable to contact execution host)t"},
    {69, R"t(Operation is in progress)t"},
    {70, R"t(User or one of user's groups does not have enough job slots)t"},
    {71, R"t(Error 71)t"},
    {72, R"t(Bad specification for an NQS job)t"},
    {74, R"t(Bad calendar name)t"},
    {75, R"t(No matching calendar found)t"},
    {76, R"t(No calendar defined in the system)t"},
    {77, R"t(Bad time expression)t"},
    {78, R"t(Calendar already exists)t"},
    {79, R"t(Calendar feature disabled)t"},
    {80, R"t(Cannot change job options for a running job)t"},
    {81, R"t(Modified parameters have not been used)t"},
    {82, R"t(Job cannot be run more than once)t"},
    {83, R"t(Unknown cluster name or cluster master)t"},
    {84, R"t(Job is repetitive; No action on pending job)t"},
    {85, R"t(Job is repetitive; Current running turn is being terminated)t"},
    {86, R"t(Modified parameters are being used)t"},
    {87, R"t(Fail to get new AFS tokens on server)t"},
    {88, R"t(No such event)t"},
    {89, R"t(No matching event found)t"},
    {90, R"t(No event defined in the system)t"},
    {91, R"t(Queue does not have enough per-host job slots)t"},
    {92, R"t(Error 92)t"},
    {93, R"t(Error 93)t"},
    {94, R"t(Error 94)t"},
    {95, R"t(Bad resource requirement syntax)t"},
    {96, R"t(Not enough host(s) currently eligible)t"},
    {97, R"t(Error 97)t"},
    {98, R"t(Error 98)t"},
    {99, R"t(Calendar used by configuration files cannot be modified)t"},
    {100, R"t(Calendar created by job cannot be modified)t"},
    {101, R"t(Can only move to top under FAIRSHARE or HOST PARTITION policy)t"},
    {102, R"t(No resource defined)t"},
    {103, R"t(Bad resource name)t"},
    {104, R"t(Repetitive job cannot be interactive)t"},
    {105, R"t(Interactive job cannot be rerunnable)t"},
    {106, R"t(Input file not allowed with pseudo-terminal)t"},
    {107, R"t(Chronoline feature not enabled)t"},
    {108, R"t(Cannot find restarted or newly submitted job's submission host and host type)t"},
    {109, R"t(Error 109)t"},
    {110, R"t(User not in the specified user group)t"},
    {111, R"t(Operation not supported for a Farlink job)t"},
    {112, R"t(Permission denied for a Farlink job)t"},
    {113, R"t(System reserved calendar already exists)t"},
    {114, R"t(Cannot exceed queue's resource reservation)t"},
    {115, R"t(Bad host specification)t"},
    {116, R"t(Calendar specification error)t"},
    {117, R"t(Calendar in use, changing state to 'void'.)t"},
    {118, R"t(Cyclic calendar dependency, not modified)t"},
    {119, R"t(Bad user group name)t"},
    {120, R"t(Request aborted by esift)t"},
    {121, R"t(Bad exception handler syntax)t"},
    {122, R"t(Bad exception condition specification)t"},
    {123, R"t(Bad or invalid action specification)t"},
    {124, R"t(Has dependent jobs)t"},
    {125, R"t(Group exists)t"},
    {126, R"t(Job group does not exist)t"},
    {127, R"t(Job group contains jobs)t"},
    {128, R"t(Unknown job group control signal)t"},
    {129, R"t(Bad or empty job group name)t"},
    {130, R"t(Cannot operate on job array)t"},
    {131, R"t(Operation not supported for a suspended job)t"},
    {132, R"t(Operation not supported for a forwarded job)t"},
    {133, R"t(Group is in HOLD)t"},
    {134, R"t(Job array index error)t"},
    {135, R"t(Job array index too large)t"},
    {136, R"t(Job array does not exist)t"},
    {137, R"t(Void calendar cannot be modified)t"},
    {138, R"t(Job exists)t"},
    {139, R"t(Cannot operate on element job)t"},
    {140, R"t(Bad jobId)t"},
    {141, R"t(Change job name is not allowed for job array)t"},
    {142, R"t(Bad frame expression)t"},
    {143, R"t(Frame index too long)t"},
    {144, R"t(Frame index syntax error)t"},
    {145, R"t(Child process died)t"},
    {146, R"t(Invoker is not in specified project group)t"},
    {147, R"t(No host group defined in the system)t"},
    {148, R"t(No user group defined in the system)t"},
    {149, R"t(Unknown jobid index file format)t"},
    {150, R"t(Source file for spooling does not exist)t"},
    {151, R"t(Number of failed spool hosts reached max)t"},
    {152, R"t(Spool copy failed for this host)t"},
    {153, R"t(Fork for spooling failed)t"},
    {154, R"t(Status of spool child is not available)t"},
    {155, R"t(Spool child terminated with failure)t"},
    {156, R"t(Unable to find a host for spooling)t"},
    {157, R"t(Cannot get $JOB_SPOOL_DIR for this host)t"},
    {158, R"t(Cannot delete spool file for this host)t"},
    {159, R"t(Bad user priority)t"},
    {160, R"t(Job priority control undefined)t"},
    {161, R"t(Job has already been requeued)t"},
    {162, R"t(Remote job cannot be kill-requeued from the execution cluster)t"},
    {163, R"t(Array job cannot be submitted to a NQS queue)t"},
    {164, R"t(No message available)t"},
    {165, R"t(Not a regular file)t"},
    {166, R"t(HBD fail to create files in the directory)t"},
    {167, R"t(Fail to transfer data)t"},
    {168, R"t(Exceed the limit on data transferring of a msg)t"},
    {169, R"t(Cannot perform this operation on a running/waiting chunk job)t"},
    {170, R"t(Another evlogd is already connected)t"},
    {171, R"t(Multiple first execution hosts specified)t"},
    {172, R"t(Host group with only "all" or "allremote" specified as first execution host)t"},
    {173, R"t(Host partition specified as first execution host)t"},
    {174, R"t("others" specified as first execution host)t"},
    {175, R"t(Cannot specify execution host to a remote only queue)t"},
    {176, R"t(Cannot submit a repetitive job to a remote only queue)t"},
    {177, R"t(Cannot submit a chkpnt job to a remote only queue)t"},
    {178, R"t(Cannot submit a job with exceptions to a remote only queue)t"},
    {179, R"t(Cannot submit a job with time events to a remote only queue)t"},
    {180, R"t(Too few processors requested)t"},
    {181, R"t(Only the following parameters can be used to modify a running job: -c, -M, -W, -o, -e, -r, -We, -We+, -Wep, -rnc, -v, -oo, -eo, -Jd)t"},
    {182, R"t(Cannot modify the parameters of a remote running job)t"},
    {183, R"t(You must set VQB_JOB_CPULIMIT in vqd.conf to modify the CPU limit of a running job)t"},
    {184, R"t(You must set VQB_JOB_MEMLIMIT in vqd.conf to modify the memory limit of a running job)t"},
    {185, R"t(No error file specified before job dispatch. Error file does not exist, so error file name cannot be changed)t"},
    {186, R"t(The host is locked by master KIO)t"},
    {187, R"t(The action warning time is not valid)t"},
    {188, R"t(You must specify both a warning action and an action warning time)t"},
    {189, R"t(Dependent job arrays must be the same size)t"},
    {190, R"t(Not enough slots in the specified time window)t"},
    {191, R"t(Reservation ID is not valid)t"},
    {192, R"t(The maximum number of reservation IDs for the 'system' or the specified user or group has been reached. The VQD administrator must delete some of the reservation IDs)t"},
    {193, R"t(No hosts exported)t"},
    {194, R"t(You do not have permission to do this operation)t"},
    {195, R"t(The host was closed by the a cluster administrator or a remote host group administrator. The host can only be re-opened by the remote cluster administrator or remote host group administrator.)t"},
    {196, R"t(Suspended by the user)t"},
    {197, R"t(Suspended by the administrator)t"},
    {198, R"t(Not a local host)t"},
    {199, R"t(The host's lease is not active)t"},
    {200, R"t(The resource reservation specifies hosts that are not accessible from this queue)t"},
    {201, R"t(None of the specified hosts are exported)t"},
    {202, R"t(Specified hosts or host groups do not belong to the advance reservation)t"},
    {203, R"t(Operation failed because there is no connection to the remote cluster)t"},
    {204, R"t(The operation could exceed configured general resource limits)t"},
    {205, R"t(Cannot submit a job with special topology requirement to a preemptive queue)t"},
    {206, R"t(Cannot submit a job with special topology requirement to a queue with slot reservation)t"},
    {207, R"t(Cannot submit a job with special topology requirement to a queue with backfill)t"},
    {208, R"t(The specified reservation policy does not exist)t"},
    {209, R"t(Only root and VQD administrator can create advance reservations)t"},
    {210, R"t(You do not have permission to create reservations)t"},
    {211, R"t(You do not have permission to create reservations on the hosts you specified)t"},
    {212, R"t(You do not have permission to create advance reservations for the time window you specified)t"},
    {213, R"t(You do not have permission to create advance reservations for the feature is disabled.)t"},
    {214, R"t(There no general limit defined in vqb.resources)t"},
    {215, R"t(There no resource usage)t"},
    {216, R"t(Convert limit data error)t"},
    {217, R"t(No host meets the requested resource requirements)t"},
    {218, R"t(Cannot modify job group on element of job array)t"},
    {219, R"t(Cannot combine modify job group or service class option with others)t"},
    {220, R"t(Service class does not exist)t"},
    {221, R"t(Modify job group for job in service class is not supported)t"},
    {222, R"t(User or user group is not a member of the specified service class)t"},
    {223, R"t(There is no exceptional host found)t"},
    {224, R"t(The warning action (signal) is not valid)t"},
    {225, R"t(Extsched option syntax error)t"},
    {226, R"t(Remote only queues don't accept SLA submission)t"},
    {227, R"t(Cannot modify service class on element of job array)t"},
    {228, R"t(Modify service class for job in job group is not supported)t"},
    {229, R"t(Pending job threshold reached)t"},
    {230, R"t(System concurrent job query exceeded. Try again later.)t"},
    {231, R"t(Feature not enabled)t"},
    {232, R"t(Host is already a member of group.)t"},
    {233, R"t(Host is not a dynamic host.)t"},
    {234, R"t(Host was not added with qzctl hghostadd.)t"},
    {235, R"t(Cannot create job info file)t"},
    {236, R"t(Cannot change rusage to a new || (or) expression after the job was dispatched)t"},
    {237, R"t(Bad host group name)t"},
    {238, R"t(Bad host name)t"},
    {239, R"t(Operation not supported for desktop cluster)t"},
    {240, R"t(The status of its parent quillary job or quillary job group or swm status is not normal)t"},
    {241, R"t(Partition has no cpu allocated)t"},
    {242, R"t(You cannot submit an online job to this partition. You can only submit online jobs to an ONLINE type partition)t"},
    {243, R"t(You cannot submit a batch job to this partition. You can only submit batch jobs to a BATCH type partition)t"},
    {246, R"t(Operation is not allowed for Quillary job)t"},
    {247, R"t(The begin time is not later than current time)t"},
    {248, R"t(The end time is not later than current time)t"},
    {249, R"t(Bad regular expression)t"},
    {250, R"t(Cannot add/delete host dynamically to a host group having regular expression)t"},
    {251, R"t(Host group has no member)t"},
    {252, R"t(No such application profile)t"},
    {253, R"t(Processor request rejected by application profile)t"},
    {254, R"t(Application profile proclimit rejected by queue)t"},
    {255, R"t(Application profile name is too long)t"},
    {256, R"t(Application profile level limits cannot exceed queue's hard limit(s))t"},
    {257, R"t(Cannot remove default application profile)t"},
    {258, R"t(There is currently no work running. This host will open when workload is submitted)t"},
    {259, R"t(Host is a remote host. Remote hosts cannot be added to a local host group.)t"},
    {260, R"t(Exclusive SLA only accepts exclusive job)t"},
    {261, R"t(Specified SLA only accepts non-exclusive job)t"},
    {262, R"t(Performance metric sampling has already been started. Use setperiod to reset sampling period, or use stop to stop it.)t"},
    {263, R"t(Performance metric sampling has not been started.)t"},
    {264, R"t(Current sampling period has already been set to %%s,seconds. Ignored...)t"},
    {265, R"t(Default Spool Directory is disabled)t"},
    {266, R"t(Job is in an absolute priority enabled queue.  Cannot qzfirst/qzlast.)t"},
    {267, R"t(Job is not in an absolute priority enabled queue)t"},
    {268, R"t(Incorrect absolute priority value string)t"},
    {269, R"t(Either system APS priority or ADMIN factor must be defined for this job)t"},
    {270, R"t(Jobs cannot belong to both an SLA and an APS queue for which FS is a factor)t"},
    {271, R"t(Cannot combine -aps with other options)t"},
    {272, R"t(The ADMIN factor or system APS value specified is out of range)t"},
    {273, R"t(ADMIN factors and system APS values cannot be set to zero)t"},
    {274, R"t(JEX port number unknown)t"},
    {275, R"t(JEX time out)t"},
    {276, R"t(JEX I/O error)t"},
    {277, R"t(JEX internal failure)t"},
    {278, R"t(Cannot run outside VQD)t"},
    {279, R"t(Validation failed due to incorrect job ID or job index)t"},
    {280, R"t(Validation failed due to incorrect host selection)t"},
    {281, R"t(Validation failed due to incorrect user)t"},
    {282, R"t(Failed while executing tasks)t"},
    {283, R"t(Failed while waiting for tasks to finish)t"},
    {285, R"t(Integrity check of submitted command failed)t"},
    {286, R"t(Distributed Application Framework disabled)t"},
    {287, R"t(Bad runtime specification)t"},
    {288, R"t(RUNLIMIT: Cannot exceed RUNTIME*JOB_RUNLIMIT_RATIO)t"},
    {289, R"t(RUNTIME: Cannot exceed the hard runtime limit in the queue)t"},
    {290, R"t(RUNLIMIT: Is not set by command line)t"},
    {291, R"t(Current working directory name too long)t"},
    {292, R"t(Job group limit must be less or equal to the limit of the parent group)t"},
    {293, R"t(Cannot set job group limit because there is at least one child group that has higher limit, or has no limit at all)t"},
    {294, R"t(You must specify a job array end index)t"},
    {295, R"t(You must set VQB_MOD_ALL_JOBS=y in vqd.conf to modify the run time of a running job)t"},
    {296, R"t(VQB_SUCCESS_EXIT_VALUES value should be an integer between 0-255)t"},
    {297, R"t(VQB_SUCCESS_EXIT_VALUES value is repeated)t"},
    {298, R"t(VQB_SUCCESS_EXIT_VALUES has no valid values)t"},
    {299, R"t(Requeue exit value is not an integer between 0-255)t"},
    {300, R"t(Requeue exit value is repeated)t"},
    {301, R"t(Requeue exit value with "all")t"},
    {302, R"t(Requeue exit value without "all")t"},
    {303, R"t(No valid requeue exit values)t"},
    {304, R"t(No matching job group found)t"},
    {305, R"t(Non-consumable resource in the RUSAGE section)t"},
    {306, R"t(Bad syntax in Advance Reservation -exec option string)t"},
    {307, R"t(Unknown Advance Reservation event type)t"},
    {308, R"t(Pre- and Post-Advance Reservation commands cannot have postive offsets)t"},
    {309, R"t(In user created Advance Reservations, a pre- command cannot start before the Advance Reservation start time)t"},
    {310, R"t(At most one pre- command and one post- command is permitted for an Advance Reservation)t"},
    {311, R"t(Advance reservation ID is not valid)t"},
    {312, R"t(Only recurring advance reservations can be disabled)t"},
    {313, R"t(Cannot modify an active advance reservation)t"},
    {314, R"t(Host slots are not available)t"},
    {315, R"t(Not enough resources are available to modify the time window)t"},
    {316, R"t(When using a resource requirement string (-R) to add slots to an advance reservation, you must also specify the number of slots required (-n))t"},
    {317, R"t(An advance reservation must have at least one slot. Cannot remove requested slots.)t"},
    {318, R"t(Cannot switch between recurring and non-recurring reservations)t"},
    {319, R"t(Cannot specify -n for a system advance reservation)t"},
    {320, R"t(The disable string specified by -td is not valid)t"},
    {321, R"t(The specified reservation name exists in the system)t"},
    {322, R"t(The specified reservation name is not valid)t"},
    {323, R"t(Cannot change the start time of an active reservation)t"},
    {324, R"t(The specified reservation name is referenced by a job)t"},
    {325, R"t(The reservation is already disabled for the specified period)t"},
    {326, R"t(A recurring reservation cannot be disabled while it is active)t"},
    {327, R"t(None of the specified hosts or host groups belongs to the reservation. Cannot modify the reservation.)t"},
    {328, R"t(Resource requirement string is valid)t"},
    {329, R"t(Resource requirement string is invalid)t"},
    {330, R"t(Jobs are occupying slots of the advance reservation. Cannot remove requested slots.)t"},
    {331, R"t(The checkpoint directory including CHKPNTDIR and jobid is longer than 4094 bytes, the job will be rejected)t"},
    {332, R"t(You cannot modify advance reservations in remote clusters)t"},
    {333, R"t(Requeue exit value must be enclosed in parenthesis following the keyword EXCLUDE)t"},
    {334, R"t(A reservation cannot be disabled for a date in the past)t"},
    {335, R"t(Cannot combine -Un with other options when removing a job from an open advance reservation)t"},
    {336, R"t(Cannot remove a started job from an open advance reservation while the reservation is active)t"},
    {337, R"t(Invalid time expression: must specify day for both start and end time)t"},
    {338, R"t(Error in rusage section: Job-level resource requirement values must satisfy limits set by the queue-level resource requirement values)t"},
    {339, R"t(Error in rusage section: Application-level resource requirement values must satisfy limits set by the queue-level resource requirement values)t"},
    {340, R"t(All hosts specified in -m are not used by the queue)t"},
    {341, R"t(An integer must follow an open bracket)t"},
    {342, R"t(An end index must follow a dash)t"},
    {343, R"t(Integers must come before and after the comma)t"},
    {344, R"t(Incorrect condensed host specification)t"},
    {345, R"t(The start index cannot be greater than the end index)t"},
    {346, R"t(The index must be fewer than 10 digits)t"},
    {347, R"t(You specified an end index that has fewer digits than the start index)t"},
    {348, R"t(The end index you specified has more prefix numbers (zeroes) than that of the start index)t"},
    {349, R"t(Index must be an integer or a range)t"},
    {350, R"t(When you open or close a host as a host group administrator, you must use the option -C to add a comment that indicates why you are opening or closing the host.)t"},
    {351, R"t(The first execution hosts specified by -m are not used by the queue)t"},
    {352, R"t(Job has not started yet)t"},
    {353, R"t(Accumulated run time of the job is not available)t"},
    {354, R"t(SSH feature can only be used for interactive job)t"},
    {355, R"t(Run time specification is less than the accumulated run time)t"},
    {356, R"t(Job notify command must be less than 4096)t"},
    {357, R"t(Job is not resizable)t"},
    {358, R"t(Incorrect host specified for release)t"},
    {359, R"t(Error 343)t"},
    {360, R"t(Cannot release all slots from the first execution host)t"},
    {361, R"t(Request rejected. There is a resize request in progress)t"},
    {362, R"t(Incorrect number of slots specified)t"},
    {363, R"t(No pending resize request)t"},
    {364, R"t(Specified hosts not part of the job's allocation)t"},
    {365, R"t(No slots released)t"},
    {366, R"t(Cannot resize a qzforce job)t"},
    {367, R"t(Resizable job feature is disabled in RUK-enabled SLA)t"},
    {368, R"t(Job's execution host does not support the resizable feature)t"},
    {369, R"t(Application profile does not allow resizable job)t"},
    {370, R"t(Cannot add/remove "lost and found" hosts)t"},
    {371, R"t(Cannot resize job while first host is "lost and found")t"},
    {372, R"t(Invalid host name)t"},
    {373, R"t(A proper application profile is required by an auto-resizable job)t"},
    {374, R"t(Cannot resize job because there is a pending resize request)t"},
    {375, R"t(You cannot specify a number of hosts with -m option that exceeds the value of VQB_MAX_ASKED_HOSTS_NUMBER in vqd.conf)t"},
    {376, R"t(ENABLE_HOST_INTERSECTION has been enabled but there is no valid intersection among advance reservation, user-specified hosts (qzpost -m), and queue-specified hosts)t"},
    {377, R"t(The first execution hosts specified by -m are not used by advance reservation)t"},
    {378, R"t(Jobrelay internal error)t"},
    {379, R"t(Jobrelay database library internal error)t"},
    {380, R"t(Jobrelay could not access the database)t"},
    {381, R"t(Jobrelay could not access the hubd)t"},
    {382, R"t(The BES server returned an error)t"},
    {383, R"t(This operation is not supported for BES jobs)t"},
    {384, R"t(You requested feature with an error in the project name)t"},
    {385, R"t(The end time is not later than start time)t"},
    {386, R"t(The host already belongs to a host group. Host groups generated by a host partition cannot have overlapping hosts.)t"},
    {387, R"t(The application level compound resource requirement causes slot requirements conflict)t"},
    {388, R"t(The queue level compound resource requirement causes slot requirements conflict)t"},
    {389, R"t(Resizable job cannot have compound or alternative resource requirements)t"},
    {390, R"t(Compute units cannot have overlapping hosts)t"},
    {391, R"t(The compute unit cannot contain other compute units)t"},
    {392, R"t(The compute unit cannot contain a host or host group as a member)t"},
    {393, R"t(Only the lowest level compute units are allowed to add hosts as a member)t"},
    {394, R"t(You cannot modify a compute unit resource requirement when a job is already running)t"},
    {395, R"t(A compute unit resource requirement cannot be specified for auto resizable jobs)t"},
    {396, R"t(No COMPUTE_UNIT_TYPES are specified in vqb.params)t"},
    {397, R"t(No compute unit defined in vqb.hosts)t"},
    {398, R"t(No such compute unit defined in vqb.hosts)t"},
    {399, R"t(The queue must have EXCLUSIVE=CU configured to accept exclusive compute unit jobs)t"},
    {400, R"t(The queue is not configured to accept this level of exclusive compute unit jobs in parameter EXCLUSIVE (vqb.queues))t"},
    {401, R"t(Job cannot be switched due to the exclusive compute unit requirement)t"},
    {402, R"t(Job level compound resource requirement causes slot requirements conflict)t"},
    {403, R"t("||" is used in rusage[] for the queue resource requirement. It is in conflict with the job or application level compound resource requirement)t"},
    {404, R"t(balance and usablecuslots cannot both be used in a compute unit resource requirement)t"},
    {405, R"t(TS jobs cannot use compound resource requirement (application level))t"},
    {406, R"t(TS jobs cannot use compound resource requirement (queue level))t"},
    {407, R"t(Job dependency conditions using a job name or job name wild-card exceed limitation set by MAX_JOB_NAME_DEP in vqb.params)t"},
    {408, R"t(is waiting for the remote cluster to synchronize. This could take approximately 3 minutes.)t"},
    {409, R"t(Error in rusage section: The merged job-level and application-level rusage value is outside the range set by RESRSV_LIMIT defined in vqb.queues)t"},
    {410, R"t(Job description too long)t"},
    {411, R"t(-sim simulation submission options cannot be used in non-simulation mode)t"},
    {412, R"t(The value of runtime simulation job submission option is incorrect)t"},
    {413, R"t(The value of cputime simulation job submission option is incorrect)t"},
    {414, R"t(The value of maxmem simulation job submission option is incorrect)t"},
    {415, R"t(The value of exitstatus simulation job submission option is incorrect)t"},
    {416, R"t(Incorrect syntax in -sim simulation job submission options)t"},
    {417, R"t(Include the -sim option when submitting a job using VQD Simulator)t"},
    {418, R"t(Slot pool queue does not have enough job slots)t"},
    {419, R"t(Guaranteed resource pool does not exist)t"},
    {420, R"t(Guarantee SLA and user mismatch)t"},
    {421, R"t(Guarantee SLA and queue mismatch)t"},
    {422, R"t(Guarantee SLA and application profile mismatch)t"},
    {423, R"t(Guarantee SLA and project mismatch)t"},
    {424, R"t(Guarantee SLA and user fairshare group mismatch)t"},
    {425, R"t(Guarantee SLA cannot access queue due to queue and user fairshare mismatch)t"},
    {426, R"t(SLA is not a guarantee type SLA)t"},
    {427, R"t(Job cannot access guarantee SLA)t"},
    {428, R"t(This operation requires changing the attached guarantee type SLA. This is not permitted once the job has started)t"},
    {429, R"t(This operation is not allowed for guarantee type SLAs)t"},
    {430, R"t(qzlive request partially succeeded)t"},
    {431, R"t(qzlive request rejected)t"},
    {432, R"t()t"},
    {433, R"t(The number of job requests in one pack exceeds the limitation set by VQB_MAX_PACK_JOBS)t"},
    {434, R"t(Pack submission disabled by VQB_MAX_PACK_JOBS in vqd.conf)t"},
    {435, R"t(Guarantee SLA and license project mismatch)t"},
    {436, R"t(Job requests both project mode and cluster mode Seat Broker resources)t"},
    {437, R"t(Performance metrics logging is already enabled)t"},
    {438, R"t(reserved)t"},
    {439, R"t(Operation not supported for VQD/ZQ execution cluster)t"},
    {440, R"t(The destination queue does not include cluster where job is forwarded)t"},
    {441, R"t(The hostname exists in more than one cluster)t"},
    {442, R"t(Bad host specification: The hostname exists in more than one cluster)t"},
    {443, R"t(Job is being forced to run or forward, job control commands are disabled for now)t"},
    {444, R"t(Cannot force job to run on leased host in VQD/ZQ mode)t"},
    {445, R"t(The specified hosts in qzforce must all belong to the same cluster)t"},
    {446, R"t(Bad host specification: local cluster name cannot be specified)t"},
    {447, R"t(Keyword others must be specified with at least one local (or leased) host name or host group)t"},
    {448, R"t(You must specify a host name or a host group name. You cannot specify a cluster name)t"},
    {449, R"t(Execution cluster cannot be changed for a forwarded job)t"},
    {451, R"t(Cluster name specified as first execution host)t"},
    {452, R"t(Bad host format)t"},
    {453, R"t(hubd is restarting. Cannot process reconfig command)t"},
    {454, R"t(hubd is using duplicate event log. Cannot support parallel restart)t"},
    {455, R"t(Encounter file reading boundary)t"},
    {456, R"t(Do not support parallel hubd restart on windows)t"},
    {457, R"t(Host, host group, or cluster cannot be used by this queue)t"},
    {458, R"t(Cannot modify the number of processors for a forwarded job)t"},
    {459, R"t(Host name or host group name is not valid)t"},
    {460, R"t(Remote host or hostgroup cannot be used in qzlines -m option)t"},
    {461, R"t(Job has already been forwarded to this cluster)t"},
    {462, R"t(Cannot combine -m <cluster_name> with other options)t"},
    {463, R"t(No matching job found)t"},
    {464, R"t(Queue is not configured to forward jobs to this cluster)t"},
    {465, R"t(Hosts requested do not belong to the cluster)t"},
    {466, R"t(Job is being returned from the remote cluster.)t"},
    {467, R"t(Using qzforce to run a job with compound resource requirements on a remote cluster is not supported.)t"},
    {468, R"t(Job is being requeued.)t"},
    {469, R"t(Cannot use a cluster name with other names.)t"},
    {470, R"t(The specified log directory for query diagnosis does not exist or has no write permission.)t"},
    {471, R"t(The specified duration for query diagnosis is not valid.)t"},
    {472, R"t(Job is being killed.)t"},
    {473, R"t(This command cannot be embedded within qzpost.)t"},
    {474, R"t(Create new job data failed in query hubd)t"},
    {475, R"t(New job refresh is not enabled)t"},
    {476, R"t(Remote host is not supported)t"},
    {477, R"t(Vireo Cluster job cannot use compound or alternatve resource requirement)t"},
    {478, R"t(Vireo Cluster job cannot use multiphase memory reservation)t"},
    {479, R"t(Vireo Cluster job cannot use duration in memory reservation)t"},
    {480, R"t(The host you specified does not exist)t"},
    {481, R"t(No hosts in the cluster)t"},
    {482, R"t(Incorrect provision ID)t"},
    {483, R"t(Incorrect provision Job ID)t"},
    {484, R"t(No provision requests in the cluster)t"},
    {485, R"t(No hosts in the cluster)t"},
    {486, R"t(The virtual machine you specified does not exist)t"},
    {487, R"t(No Vireo Cluster template requests found)t"},
    {488, R"t(No Vireo Cluster templates found in the cluster)t"},
    {489, R"t(The Vireo Cluster template you specified does not exist)t"},
    {490, R"t(Incorrect parameter)t"},
    {491, R"t(Cannot operate on hosts in the Provisioning state)t"},
    {492, R"t(Cannot operate on hosts in the Saved state)t"},
    {493, R"t(Cannot operate on hosts waiting for the slave batch daemon to start up)t"},
    {494, R"t(Vireo Cluster jobs cannot be resizable jobs)t"},
    {495, R"t(Cannot specify virtual machines)t"},
    {496, R"t(Vireo Cluster jobs cannot be chunk jobs)t"},
    {497, R"t(Cannot combine vc_vmaction with Vireo Cluster physical machine jobs)t"},
    {498, R"t(Cannot modify the Vireo Cluster job because it is running on a virtual machine)t"},
    {499, R"t(Cannot modify the Vireo Cluster jobs because the job is waiting for a virtual machine to be restored)t"},
    {500, R"t(Cannot modify the Vireo Cluster job to be a non-Vireo Cluster job after the job is running)t"},
    {501, R"t(Error in the rusage section: The job-level resource requirement (mem) round-up value exceeds the limit set by the queue-level resource requirement (mem) value)t"},
    {502, R"t(Error in the rusage section: The application-level resource requirement (mem) round-up value exceeds the limit set by the queue-level resource requirement (mem) value)t"},
    {503, R"t(The default memory requirement value (VC_DEFAULT_JOB_MEMSIZE) is outside the range set by RESRSV_LIMIT defined in vqb.queues)t"},
    {504, R"t(Error in the rusage section: The job-level resource requirement (mem) value exceeds the largest memory size in VC_VM_MEMSIZE_DEFINED)t"},
    {505, R"t(Error in the rusage section: The application-level resource requirement (mem) value exceeds the largest memory size in VC_VM_MEMSIZE_DEFINED)t"},
    {506, R"t(Error in the rusage section: The queue-level resource requirement (mem) value exceeds the largest memory size in VC_VM_MEMSIZE_DEFINED)t"},
    {507, R"t(Not a Vireo Cluster job)t"},
    {508, R"t(No template specified)t"},
    {509, R"t(Cannot modify the non-Vireo Cluster job to be a Vireo Cluster job after the job is running)t"},
    {510, R"t(Cannot modify Vireo Cluster job options after the job is running)t"},
    {511, R"t(Vireo Cluster template name was not requested at the job level)t"},
    {512, R"t(Not a Vireo Cluster VM job)t"},
    {513, R"t(Vireo Cluster is not enabled)t"},
    {514, R"t(The virtual machines cannot be specified with other machine types)t"},
    {515, R"t(The pure hypervisors cannot be specified with other machine types)t"},
    {516, R"t(Cannot operate on the job because it is already saved into a disk image)t"},
    {517, R"t(Cannot operate on non-Vireo Cluster hosts)t"},
    {518, R"t(Cannot restore the virtual machine on a non-hypervisor host)t"},
    {519, R"t(Cannot restore the virtual machine due to different resource group)t"},
    {520, R"t(Cannot restore the virtual machine due to insufficient memory or number of CPUs)t"},
    {521, R"t(Cannot restore the virtual machine because the virtual machine is not found)t"},
    {522, R"t(Unable to restore the virtual machine)t"},
    {523, R"t(Other workload is on the virtual machine)t"},
    {524, R"t(Cannot specify a pure hypervisor)t"},
    {525, R"t(Unable to provision the physical or virtual machine)t"},
    {526, R"t(Cannot specify Vireo Cluster hosts together with non-Vireo Cluster hosts)t"},
    {527, R"t(Idgate is invalid for query hubd, wait new query hubd startup)t"},
    {528, R"t(Job is not forwarded pending job. Use qzredo -p only to recall forwarded pending jobs.)t"},
    {529, R"t(This option cannot be used for a Farlink checkpointable job.)t"},
    {530, R"t(Incorrect virtual machine preemption action syntax)t"},
    {531, R"t(Vireo Cluster jobs cannot be switched while being migrated)t"},
    {532, R"t(Cannot change a resource requirement for a forwarded job in VQD/ZQ to a compound or alternative resource requirement)t"},
    {533, R"t(Job level alternative resource requirement causes slots requirements conflict)t"},
    {534, R"t(The application level alternative resource requirement causes slots requirements conflict)t"},
    {535, R"t(The queue level alternative resource requirement causes slots requirements conflict)t"},
    {536, R"t(TS jobs cannot use alternative resource requirement (application level))t"},
    {537, R"t(TS jobs cannot use alternative resource requirement (queue level))t"},
    {538, R"t("||" is used in rusage[] for the queue resource requirement. It is in conflict with the job or application level alternative resource requirement)t"},
    {539, R"t(Using qzforce to run a job with alternative resource requirements on a remote cluster is not supported)t"},
    {540, R"t(Resizable jobs cannot belong to queues with compound or alternatve resource requirements)t"},
    {541, R"t(Job is locked while being modified. Try again later)t"},
    {543, R"t(Parameter is not allowed to be modified on forwarded job)t"},
    {544, R"t(Cannot determine the remote execution host)t"},
    {545, R"t(Cannot specify preference for excluded clusters with the -clusters option)t"},
    {546, R"t(Cannot use all with others when specifying clusters with the -clusters option)t"},
    {547, R"t(Excluded clusters cannot be used without all when using the -clusters option)t"},
    {548, R"t(The net cluster list is empty)t"},
    {549, R"t(Cannot use -m with -clusters)t"},
    {550, R"t(Cannot specify duplicate cluster names with the -clusters option)t"},
    {551, R"t(The advance reservation does not belong to the clusters specified with the -clusters option)t"},
    {552, R"t(Cluster name specified with the -clusters option is not valid)t"},
    {553, R"t(Cluster name specified with the -clusters option is not defined in the queue for the forwarding clusters)t"},
    {554, R"t(Cannot use others alone. Specify at least one cluster name with the -clusters option)t"},
    {555, R"t(VQD/ZQ does not support -clusters|-clustersn option)t"},
    {556, R"t(qzamend -clusters|-clustersn only supports local pending job)t"},
    {557, R"t(Cannot specify a local cluster alone with the -clusters option when using a remote-only queue)t"},
    {558, R"t(Cannot change the job's effective resource requirement to compound resource requirement after the job was dispatched)t"},
    {559, R"t(Cannot change the job's effective resource requirement to alternative resource requirement after the job was dispatched)t"},
    {560, R"t(Cannot change the job's effective resource requirement from compound to simple after the job was dispatched)t"},
    {561, R"t(Cannot modify execution host specification for a forwarded job)t"},
    {562, R"t(Cannot modify queue for a forwarded job)t"},
    {563, R"t(Cannot modify dependency condition for a forwarded job)t"},
    {564, R"t(Cannot modify service class for a forwarded job)t"},
    {565, R"t(No seat broker resource found in rusage)t"},
    {566, R"t(Master host or master candidate host in VQD/ZQ submission cluster cannot run job)t"},
    {567, R"t(Remote queue cannot accept job)t"},
    {568, R"t(Job requests both fast dispatch project mode and project mode Seat Broker resources)t"},
    {569, R"t(Cannot specify the remote cluster name with the -m option in Farlink or Single-Cluster mode)t"},
    {570, R"t(Resource requirement values for the job must be within the limits set by the queue-level resource requirement values)t"},
    {571, R"t(The rusage value for the job is outside the range set by RESRSV_LIMIT in vqb.queues)t"},
    {572, R"t(More than one virtual machine cannot be requested)t"},
    {573, R"t(Cannot specify the keyword "none" with Vireo Cluster template names)t"},
    {574, R"t(The Vireo Cluster templates you specified cannot provision the virtual machines)t"},
    {575, R"t(The Vireo Cluster templates you specified cannot provision the physical machines)t"},
    {576, R"t(Cannot specify the keyword "any" with Vireo Cluster template names)t"},
    {577, R"t(Other Vireo Cluster options cannot be combined when the Vireo Cluster template name "none" is specified)t"},
    {578, R"t(Other Vireo Cluster options cannot be combined when the Vireo Cluster template name is being removed)t"},
    {579, R"t(The Vireo Cluster job's templates cannot provision the virtual machines)t"},
    {580, R"t(The Vireo Cluster job's templates cannot provision the physical machines)t"},
    {581, R"t(The preemption action for the virtual machine was not requested at the job level)t"},
    {582, R"t(Cannot modify the Vireo Cluster job resource requirement after the job is running or the job is saved)t"},
    {583, R"t(VQD_WV_NETWORK_NUM is not configured)t"},
    {584, R"t(Bad network requirement syntax)t"},
    {585, R"t(Invalid type in network requirement)t"},
    {586, R"t(Protocol name is not valid in network requirement)t"},
    {587, R"t(Cannot speicify instance for TQE job in IP mode)t"},
    {588, R"t(Network usage is not valid in network requirement)t"},
    {589, R"t(Window instance is not valid in network requirement)t"},
    {590, R"t(Bad keyword in network requirement)t"},
    {591, R"t(Specified protocol count for network requirement is out of range)t"},
    {592, R"t(Mode is not valid in network requirement)t"},
    {593, R"t(Network dedicated usage cannot be used together with IP mode)t"},
    {594, R"t(Cannot force a job with network requirement to run)t"},
    {595, R"t(Cannot change running job's network requirement)t"},
    {596, R"t(Cannot resize a job with network requirement)t"},
    {597, R"t(Cannot exceed queue MAX_PROTOCOL_INSTANCES)t"},
    {598, R"t(The queue must have EXCLUSIVE configured to accept an affinity job with the exclusive "alljobs" requirement)t"},
    {599, R"t(Incorrect qzgrow request for affinity job)t"},
    {600, R"t(TQE job cannot be checkpointed)t"},
    {601, R"t(Cannot exceed cluster MAX_PROTOCOL_INSTANCES)t"},
    {602, R"t(No such global policy name)t"},
    {603, R"t(No such global fairshare participant cluster)t"},
    {604, R"t(No global fairshare defined in the system)t"},
    {605, R"t(This cluster is not GRL cluster)t"},
    {606, R"t(This host is not master candidate)t"},
    {607, R"t(Unknown GRL cluster name)t"},
    {608, R"t(Job can be found but only in the zombie list)t"},
    {609, R"t(VC virtual machine checkpoint job must be rerunnable)t"},
    {610, R"t(VC virtual machine checkpoint job can not be regular checkpointable)t"},
    {611, R"t(VC virtual machine checkpoint job must be VM job)t"},
    {612, R"t(Bad VC checkpoint period argument)t"},
    {613, R"t(Protocol count is not valid in network requirement)t"},
    {614, R"t(Queue level per job host limit is exceeded)t"},
    {615, R"t(System concurrent query exceeded. Try again later.)t"},
};

// Sets the global error number and returns the matching text as a string of its own, so a test can
// keep or compare it without caring what a later call does. The number stays set afterwards. For
// 53 and 54 the result also depends on vqerrno or errno, which the caller has to set first.
std::string sysmsgOf(int num) {
    vqberrno = num;
    return vqb_sysmsg();
}

// Works in both directions. Each row must match the library's table, and each library number must
// have been met by the end, so a text added to the library without a row here fails as well. As
// the rows and the six numbers handled apart run from 0 to 615, the test passes only with VQB_NERR
// equal to 616.
TEST(BatchErrnoTable, EveryNumberPrintsItsText) {
    // One flag per library number, set when a row or one of the special checks below has dealt
    // with it. The sweep at the end looks for flags still unset.
    std::vector<bool> seen(VQB_NERR, false);
    for (const TextRow &row : kTexts) {
        // The two range checks are fatal because the next lines index seen and vqb_errmsg with
        // this number, and a row outside the range would read or write beyond them.
        ASSERT_GE(row.num, 0);
        ASSERT_LT(row.num, VQB_NERR);
        seen[static_cast<size_t>(row.num)] = true;
        // Compares the table entry itself, apart from the lookup function. If this passes and the
        // check below fails, the fault is in the lookup and not in the text.
        EXPECT_STREQ(vqb_errmsg[row.num], row.text) << "number " << row.num;
        // Numbers 53 and 54 are left out because vqb_sysmsg adds the text of a lower-level error
        // to them. For 54 with errno ENOENT the result is "System call failed: No such file or
        // directory", which is not equal to the row. Their plain table entries are still compared
        // above, and two later tests cover the joined form.
        if (row.num != 53 && row.num != 54) {
            EXPECT_EQ(sysmsgOf(row.num), row.text) << "number " << row.num;
        }
    }
    for (int n : {73, 244, 245, 284, 450}) {
        // Fails if somebody adds a row for one of these numbers without taking it out of this
        // list, which keeps the list and the table from overlapping.
        EXPECT_FALSE(seen[static_cast<size_t>(n)]);
        seen[static_cast<size_t>(n)] = true;
        // The entry has to be an empty string and not a null pointer. A null would mean the end of
        // the table, as the last check of this test shows for VQB_NERR.
        EXPECT_STREQ(vqb_errmsg[n], "") << "number " << n;
        // These numbers lie inside the table, so the lookup returns their empty text and not the
        // "Unknown batch system error number" message used for numbers outside it.
        EXPECT_EQ(sysmsgOf(n), "");
    }
    // 542 has a text of its own about the Farlink job modification.
    EXPECT_FALSE(seen[542]);
    // Marked by hand because the number has no row; without this the sweep below would report it
    // as missing.
    seen[542] = true;
    // Fatal, since the next line builds a std::string from the pointer, and doing that with null
    // is undefined.
    ASSERT_NE(vqb_errmsg[542], nullptr);
    // Looks for one word instead of the whole text, so the rest of the wording can change without
    // breaking this test.
    EXPECT_NE(std::string(vqb_errmsg[542]).find("qzamend"), std::string::npos);
    // The sweep reports each number that neither a row nor a special check has covered, and names
    // it in the message. A new number 616 in the library, for example, would raise VQB_NERR to 617
    // and fail here until it gets a row.
    for (int n = 0; n < VQB_NERR; ++n)
        EXPECT_TRUE(seen[static_cast<size_t>(n)]) << "number " << n << " missing from the test table";
    // One entry beyond the last text exists and is null, so code can walk the array without
    // knowing VQB_NERR. Removing that entry would turn this read into one past the end.
    EXPECT_EQ(vqb_errmsg[VQB_NERR], nullptr);
}

// The catalogue number is the error number plus 100, so 53 maps to 153 and 264 to 364. The rule
// ends at 614. Number 615 has a text but catalogue number 0, and so has 616, the position of the
// null that ends the text table.
TEST(BatchErrnoTable, CatalogueNumbers) {
    const std::pair<int, int> cases[] = {
        {0, 100}, {1, 101}, {53, 153}, {264, 364}, {500, 600}, {614, 714}, {615, 0}, {616, 0},
    };
    // Spot checks with the numbers spelled out. The last two pairs lie outside the loop below, so
    // they alone cover the zeros at the end.
    for (auto [num, id] : cases)
        EXPECT_EQ(vqb_errmsg_ID[num], id) << "number " << num;
    // Stops before 615 on purpose, because n + 100 would give 715 there while the table holds 0.
    for (int n = 0; n < 615; ++n)
        EXPECT_EQ(vqb_errmsg_ID[n], n + 100) << "number " << n;
}

// Numbers outside the table must be answered with a message that contains the number, not by
// reading the array. 616 is the first of them: the array has an entry there, but it is null, so
// the limit has to be VQB_NERR itself and not one more. The negative cases need a check of their
// own, since -1 passes a test that looks at the upper limit alone.
TEST(BatchErrnoSysmsg, NumbersOutsideTheTable) {
    // The extreme values have the longest decimal forms, 11 characters for INT_MIN with its sign,
    // so they also show that the message has room for any int.
    const std::pair<int, const char *> cases[] = {
        {616, "Unknown batch system error number 616"},
        {617, "Unknown batch system error number 617"},
        {100000, "Unknown batch system error number 100000"},
        {-1, "Unknown batch system error number -1"},
        {INT_MIN, "Unknown batch system error number -2147483648"},
        {INT_MAX, "Unknown batch system error number 2147483647"},
    };
    // vqerrno and errno play no part in these cases, so setting the batch number through the
    // helper is enough.
    for (auto [num, text] : cases)
        EXPECT_EQ(sysmsgOf(num), text);
}

// Error 54 takes its second half from errno. If the system has a text for that number, the two
// parts are joined by a colon and a space. If it has none, as for 0, 99999 and -4, the second part
// is "unknown system error" with the number, and it follows the colon without a space. The missing
// space is part of the expected output.
TEST(BatchErrnoSysmsg, SystemCallChainsTheSystemText) {
    const std::pair<int, const char *> cases[] = {
        {0, "System call failed:unknown system error 0"},
        {ENOENT, "System call failed: No such file or directory"},
        {EACCES, "System call failed: Permission denied"},
        {99999, "System call failed:unknown system error 99999"},
        {-4, "System call failed:unknown system error -4"},
    };
    // The known errors are given by name because their numbers belong to the platform, while the
    // expected texts are those the system prints for them in English.
    for (auto [err, text] : cases) {
        // Set directly and not through sysmsgOf, so that errno can be assigned as the last step
        // before the call.
        vqberrno = 54;
        // Has to come right before the call. Library functions are free to change errno, so a
        // statement placed between the two lines could replace the value under test.
        errno = err;
        EXPECT_EQ(std::string(vqb_sysmsg()), text);
        // A program may report an error and then still decide by errno what to do next, so
        // building the text must not disturb it. The value is compared with err, which the loop
        // holds, and not with another read of errno.
        EXPECT_EQ(errno, err) << "the text leaves errno alone";
    }
}

// Error 53 takes its second half from the base library, whose own error number is vqerrno. That
// number is separate from the batch one: base error 3 means "Bad arguments", while batch error 3
// is "Job has already started". A mix-up of the two variables therefore changes the text.
TEST(BatchErrnoSysmsg, LibraryCallChainsTheBaseText) {
    const std::pair<int, const char *> cases[] = {
        {3, "Failed in an VQD library call: Bad arguments"},
        {12, "Failed in an VQD library call: Communication time out"},
        {23, "Failed in an VQD library call: Memory allocation failed"},
    };
    for (auto [baseErr, text] : cases) {
        // Set before the helper runs because the joined text is built during the vqb_sysmsg call
        // from whatever vqerrno holds then. The helper changes vqberrno alone.
        vqerrno = baseErr;
        EXPECT_EQ(sysmsgOf(53), text);
    }
    // Whatever the base text is, it follows the batch text and ": ".
    vqerrno = 51;
    // Takes the second half from the base library itself instead of a literal, so this check does
    // not depend on the wording for 51. It is copied into a string first, before the batch call
    // asks for a text again.
    const std::string base = vq_sysmsg();
    // Fixes the join: the batch text, a colon, a space and then the base text without any change.
    EXPECT_EQ(sysmsgOf(53), "Failed in an VQD library call: " + base);
}

// The error number can be reached as vqberrno and through the address that vqb_errno returns. Both
// must name the same object, so a write through the pointer shows up in the variable at once, and
// the reset has to be visible the same way.
TEST(BatchErrnoSysmsg, ErrorNumberThroughItsAddress) {
    EXPECT_EQ(vqberrno, 0);
    *vqb_errno() = 65;
    EXPECT_EQ(vqberrno, 65);
    // Compares addresses and not values. A function that returned a pointer to a copy could hold
    // 65 as well and would fail here.
    EXPECT_EQ(vqb_errno(), &vqberrno);
    // Brings the number back to 0, "No error". Without an earlier nonzero value, 65 here, the
    // check after it would prove nothing.
    vqb_errnoReset_();
    EXPECT_EQ(vqberrno, 0);
}

// One call of a function that combines a prefix with an error text. The three tests for
// vqb_perror, sub_perror and vqb_sperror share it, so `expected` has to be the full output of the
// function at hand, with or without the line end.
struct PerrorCase {
    // May be null, which is not the same as empty: null drops the separator together with the
    // prefix, while an empty prefix still leaves a colon and a space before the text.
    const char *prefix;
    // Stored in vqberrno before the call. Numbers outside the table are allowed, as the case with
    // 616 shows.
    int num;
    const char *expected;
};

// The line is prefix, colon, space, text and line end, written to descriptor 2. With "qzctl" and
// 57 this gives "qzctl: VQB_SHAREDIR not defined" and a newline. A number outside the table goes
// through the same path and prints the "Unknown batch system error number" text after the prefix.
TEST(BatchErrnoPrint, PerrorLine) {
    const PerrorCase cases[] = {
        {"qzctl", 57, "qzctl: VQB_SHAREDIR not defined\n"},
        {"qzctl", 616, "qzctl: Unknown batch system error number 616\n"},
        {"", 35, ": Bad argument\n"},
        {nullptr, 18, "No such queue\n"},
        // Texts are printed as they are, never used as a format.
        {"x", 264, "x: Current sampling period has already been set to %%s,seconds. Ignored...\n"},
        {"%s%n", 0, "%s%n: No error\n"},
    };
    // Each pass has its own capture, which ends with the pass. The text read back is therefore the
    // output of one call and does not grow from case to case.
    for (const PerrorCase &c : cases) {
        vqberrno = c.num;
        // Created after the number is set and before the call, because only what is written while
        // it lives is caught. Failure messages of the test framework for other passes stay outside
        // it.
        vqtest::CaptureFd err(2);
        // The last two cases would expose a prefix or text handed to printf as its format. The two
        // percent signs of text 264 would shrink to one, and a prefix of "%s%n" would make printf
        // fetch arguments nobody passed.
        vqb_perror(c.prefix);
        EXPECT_EQ(err.text(), c.expected);
    }
}

// Builds the same text as vqb_perror but leaves the line open, so a caller can add more to it. The
// expected strings differ from the perror ones in the missing newline alone, and null and empty
// prefixes are treated as there.
TEST(BatchErrnoPrint, SubPerrorHasNoLineEnd) {
    const PerrorCase cases[] = {
        {"qzpost", 55, "qzpost: Cannot allocate memory"},
        {nullptr, 47, "End of file"},
        {"", 0, ": No error"},
    };
    // The cases end in a text each time, so a newline added by mistake would show up as one extra
    // character in the comparison.
    for (const PerrorCase &c : cases) {
        vqberrno = c.num;
        vqtest::CaptureFd err(2);
        sub_perror(c.prefix);
        EXPECT_EQ(err.text(), c.expected);
    }
}

// vqb_sperror returns the joined text instead of printing it. The result comes from the heap and
// belongs to the caller, which is why each call here is paired with a free. It has no line end,
// and it holds 255 characters at most.
TEST(BatchErrnoPrint, SperrorReturnsABoundedCopy) {
    const PerrorCase cases[] = {
        {"qzctl", 65, "qzctl: Connection refused by server"},
        {nullptr, 65, "Connection refused by server"},
        {"", 1, ": No matching job found"},
    };
    for (const PerrorCase &c : cases) {
        vqberrno = c.num;
        // The pointer is not const and is handed to free below, so the loop gets a new string for
        // each case and must not keep an old one.
        char *text = vqb_sperror(c.prefix);
        // Stops the test before the comparison and the later string constructions use a null
        // pointer.
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.expected);
        free(text);
    }

    // The result is cut to 255 characters.
    const std::string longPrefix(300, 'p');
    vqberrno = 35;
    char *text = vqb_sperror(longPrefix.c_str());
    ASSERT_NE(text, nullptr);
    // Comparing with exactly 255 letters checks the length and the content together: one character
    // more or fewer would fail, and so would a stray colon at the end.
    EXPECT_EQ(std::string(text), std::string(255, 'p'));
    free(text);

    // Chosen so that a short text just fits: 255 - 240 leaves 15 characters for the separator and
    // the text.
    const std::string edgePrefix(240, 'q');
    vqberrno = 35;  // "Bad argument": 240 + 2 + 12 = 254 characters, kept whole
    text = vqb_sperror(edgePrefix.c_str());
    ASSERT_NE(text, nullptr);
    // One character below the limit. This catches a cut that comes too early, which the 300-letter
    // prefix alone would not tell apart from a slightly different limit in the joined case.
    EXPECT_EQ(std::string(text), edgePrefix + ": Bad argument");
    free(text);

    vqberrno = 181;  // a long text is cut, not overrun
    text = vqb_sperror(edgePrefix.c_str());
    ASSERT_NE(text, nullptr);
    // Here the cut falls inside the error text. The prefix and separator take 242 characters, so
    // 13 of the text remain and the result ends in "Only the foll". The expected value is cut from
    // the library's own entry, so it follows that text if its wording changes.
    EXPECT_EQ(std::string(text), (edgePrefix + ": " + vqb_errmsg[181]).substr(0, 255));
    free(text);
}

// Unlike the functions above, this one is given the text by the caller, so vqberrno is not set
// here. Both strings may be null. The line end belongs to the text: without a text the output is
// the prefix and separator, still open, and without either string nothing is written.
TEST(BatchErrnoPrint, ErrorByCmd) {
    // A separate type, because the cases hold a text where PerrorCase holds a number.
    const struct {
        const char *prefix;
        const char *text;
        const char *expected;
    } cases[] = {
        {"qzctl", "Host not found", "qzctl: Host not found\n"},
        {nullptr, "Host not found", "Host not found\n"},
        {"qzctl", nullptr, "qzctl: "},
        {nullptr, nullptr, ""},
        {"qzctl", "100%s", "qzctl: 100%s\n"},
    };
    for (const auto &c : cases) {
        vqtest::CaptureFd err(2);
        // The third argument is the same 1700 in each case and does not show up in any expected
        // output. The last case passes a text with "%s" in it, which has to come out unchanged and
        // not be read as a format.
        vqb_errorByCmd(c.prefix, c.text, 1700);
        EXPECT_EQ(err.text(), c.expected);
    }
}

// Ties a notice function to the parameter that overrides it and to the text it prints when that
// parameter is unset. A wrong pairing is caught by the test: setting the key would then leave the
// notice at its built-in text.
struct NoticeCase {
    // The notice functions take no arguments and return nothing, so their output on descriptor 2
    // is the one thing a test can check.
    void (*print)(void);
    // Index into vqbParams, used by ParamGuard to set the entry for one block.
    int key;
    // Contains the line end, unlike a configured text, which is stored without one and gets its
    // newline when it is printed.
    const char *builtIn;
};

// Four notices, each with a key of its own. The test below takes every row through the same three
// states, so a further notice needs just one more row here.
const NoticeCase kNotices[] = {
    {printHbdDownMsg, BP_VQB_HBD_DOWN_MSG, "VQD is down. Please wait ...\n"},
    {printHbdBusyMsg, BP_VQB_HBD_BUSY_MSG, "VQD is processing your request. Please wait ...\n"},
    {printHbdConnectFailMsg, BP_VQB_HBD_CONNECT_FAIL_MSG, "Cannot connect to VQD. Please wait ...\n"},
    {printHbdRetryMsg, BP_VQB_HBD_QUERY_RETRY_MSG,
     "Batch system concurrent job query limit exceeded. VQD is retrying. Please wait ...\n"},
};

// Sets one key of the batch parameter table for the life of the guard.
class ParamGuard {
public:
    // Stores a heap copy, because the destructor releases the entry with free and a string literal
    // must not be freed. A null value means "not configured" and is kept apart from an empty
    // string, which is copied like any other. The former pointer is neither saved nor released, so
    // a guard is meant for a key that is unset at that point.
    ParamGuard(int key, const char *value) : key_(key) {
        vqbParams[key_].paramValue = value != nullptr ? strdup(value) : nullptr;
    }
    // Leaves the key unset instead of bringing back an earlier value. The block that follows, and
    // the next test, therefore start from "not configured".
    ~ParamGuard() {
        free(vqbParams[key_].paramValue);
        // Clears the pointer after the free, so that a notice printed later sees an unset key and
        // does not read released memory.
        vqbParams[key_].paramValue = nullptr;
    }
    // A copy would share the key, and whichever of the two ended first would free and unset the
    // value while the other one was still supposed to hold it.
    ParamGuard(const ParamGuard &) = delete;
    ParamGuard &operator=(const ParamGuard &) = delete;

private:
    // Remembered from construction so the destructor clears the same entry. There is no pointer to
    // the value here; the table entry is its sole owner.
    int key_;
};

// Three states per notice: key unset prints the built-in line, a text replaces it, and an empty
// text suppresses it. Each state sits in a block of its own, so guard and capture end before the
// next state begins. Inside a block the guard is created first and destroyed last, so the value
// holds for as long as output is captured.
TEST(BatchErrnoNotice, BuiltInConfiguredAndSilenced) {
    for (const NoticeCase &n : kNotices) {
        {
            // Sets the entry to null explicitly, so the built-in text is tested whatever the
            // default of the parameter table may be.
            ParamGuard unset(n.key, nullptr);
            vqtest::CaptureFd err(2);
            n.print();
            EXPECT_EQ(err.text(), n.builtIn);
        }
        {
            // The "%s" at the end checks that a configured text is printed as it stands. The
            // expected output is the same text plus one newline, which the notice function adds.
            ParamGuard set(n.key, "Site notice: wait 100%s");
            vqtest::CaptureFd err(2);
            n.print();
            EXPECT_EQ(err.text(), "Site notice: wait 100%s\n");
        }
        {
            // An empty value is a setting of its own and must not be taken for a missing one:
            // falling back to the built-in text would make it impossible to turn the notice off.
            ParamGuard empty(n.key, "");
            vqtest::CaptureFd err(2);
            n.print();
            // Not even a line end may appear. As the expected output is empty, the built-in text
            // is added to the message to show which of the four notices failed.
            EXPECT_EQ(err.text(), "") << n.builtIn;
        }
    }
}

}  // namespace
