/*
 * Turns the current batch error number into readable text and prints it, and prints the notices
 * shown while the batch system cannot answer. vqb_sysmsg is the centre: it reads the number from
 * errState, looks its text up through the message catalogue and, for some numbers, composes a
 * longer text in the buffer kept beside the number. vqb_perror, vqb_sperror and sub_perror add a
 * prefix to that result and deliver it. The number is set through vqb_errno beforehand, and the
 * text has to be asked for before errno or the number changes. The notices ignore the number and
 * take their wording from vqbParams.
 */
#include "batch/core/batch_errno.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/runtime/i18n.h"
#include "base/runtime/vq_errno.h"
#include "batch/core/vqb_init.h"

// Texts of the batch error numbers, indexed by the number. The texts are
// the daemons' and users' reference and are kept exactly as the system has
// always printed them, odd spellings included. Numbers 73, 244, 245, 284
// and 450 are unused and hold the empty text.
const char *const vqb_errmsg[VQB_NERR + 1] = {
    "No error",  // 0
    "No matching job found",  // 1
    "Job has not started yet",  // 2
    "Job has already started",  // 3
    "Job has already finished",  // 4
    "Error 5",  // 5
    "Dependency condition syntax error",  // 6
    "Queue does not accept EXCLUSIVE jobs",  // 7
    "Root job submission is disabled",  // 8
    "Job is already being migrated",  // 9
    "Job is not checkpointable",  // 10
    "No output so far",  // 11
    "No job Id can be used now",  // 12
    "Queue only accepts interactive jobs",  // 13
    "Queue does not accept interactive jobs",  // 14
    "No user is defined in the vqb.users file",  // 15
    "Unknown user",  // 16
    "User permission denied",  // 17
    "No such queue",  // 18
    "Queue name must be specified",  // 19
    "Queue has been closed",  // 20
    "Not activated because queue windows are closed",  // 21
    "User cannot use the queue",  // 22
    "Bad host name, host group name or cluster name",  // 23
    "Too many processors requested",  // 24
    "No host partition defined in the system",  // 25
    "No such host partition",  // 26
    "No user/host group defined in the system",  // 27
    "No such user/host group or cluster name",  // 28
    "Host or host group is not used by the queue",  // 29
    "Queue does not have enough per-user job slots",  // 30
    "Current host is more suitable at this time",  // 31
    "Checkpoint log is not found or is corrupted",  // 32
    "Queue does not have enough per-processor job slots",  // 33
    "Request from non-VQD host rejected",  // 34
    "Bad argument",  // 35
    "Bad time specification",  // 36
    "Start time is later than termination time",  // 37
    "Bad CPU limit specification",  // 38
    "Cannot exceed queue's hard limit(s)",  // 39
    "Empty job",  // 40
    "Signal not supported",  // 41
    "Bad job name",  // 42
    "The destination queue has reached its job limit",  // 43
    "Job termination time cannot be in the past",  // 44
    "Unknown event",  // 45
    "Bad event format",  // 46
    "End of file",  // 47
    "Error 48",  // 48
    "Error 49",  // 49
    "Master batch daemon internal error",  // 50
    "Slave batch daemon internal error",  // 51
    "Batch library internal error",  // 52
    "Failed in an VQD library call",  // 53
    "System call failed",  // 54
    "Cannot allocate memory",  // 55
    "Batch service not registered",  // 56
    "VQB_SHAREDIR not defined",  // 57
    "Checkpoint system call failed",  // 58
    "Batch daemon cannot fork",  // 59
    "Batch protocol error",  // 60
    "XDR encode/decode error",  // 61
    "Fail to bind to an appropriate port number",  // 62
    "Contacting batch daemon: Communication timeout",  // 63
    "Timeout on connect call to server",  // 64
    "Connection refused by server",  // 65
    "Server connection already exists",  // 66
    "Server is not connected",  // 67
    "Unable to contact execution host",  // 68
    "Operation is in progress",  // 69
    "User or one of user's groups does not have enough job slots",  // 70
    "Error 71",  // 71
    "Bad specification for an NQS job",  // 72
    "",  // 73
    "Bad calendar name",  // 74
    "No matching calendar found",  // 75
    "No calendar defined in the system",  // 76
    "Bad time expression",  // 77
    "Calendar already exists",  // 78
    "Calendar feature disabled",  // 79
    "Cannot change job options for a running job",  // 80
    "Modified parameters have not been used",  // 81
    "Job cannot be run more than once",  // 82
    "Unknown cluster name or cluster master",  // 83
    "Job is repetitive; No action on pending job",  // 84
    "Job is repetitive; Current running turn is being terminated",  // 85
    "Modified parameters are being used",  // 86
    "Fail to get new AFS tokens on server",  // 87
    "No such event",  // 88
    "No matching event found",  // 89
    "No event defined in the system",  // 90
    "Queue does not have enough per-host job slots",  // 91
    "Error 92",  // 92
    "Error 93",  // 93
    "Error 94",  // 94
    "Bad resource requirement syntax",  // 95
    "Not enough host(s) currently eligible",  // 96
    "Error 97",  // 97
    "Error 98",  // 98
    "Calendar used by configuration files cannot be modified",  // 99
    "Calendar created by job cannot be modified",  // 100
    "Can only move to top under FAIRSHARE or HOST PARTITION policy",  // 101
    "No resource defined",  // 102
    "Bad resource name",  // 103
    "Repetitive job cannot be interactive",  // 104
    "Interactive job cannot be rerunnable",  // 105
    "Input file not allowed with pseudo-terminal",  // 106
    "Chronoline feature not enabled",  // 107
    "Cannot find restarted or newly submitted job's submission host and host type",  // 108
    "Error 109",  // 109
    "User not in the specified user group",  // 110
    "Operation not supported for a Farlink job",  // 111
    "Permission denied for a Farlink job",  // 112
    "System reserved calendar already exists",  // 113
    "Cannot exceed queue's resource reservation",  // 114
    "Bad host specification",  // 115
    "Calendar specification error",  // 116
    "Calendar in use, changing state to 'void'.",  // 117
    "Cyclic calendar dependency, not modified",  // 118
    "Bad user group name",  // 119
    "Request aborted by esift",  // 120
    "Bad exception handler syntax",  // 121
    "Bad exception condition specification",  // 122
    "Bad or invalid action specification",  // 123
    "Has dependent jobs",  // 124
    "Group exists",  // 125
    "Job group does not exist",  // 126
    "Job group contains jobs",  // 127
    "Unknown job group control signal",  // 128
    "Bad or empty job group name",  // 129
    "Cannot operate on job array",  // 130
    "Operation not supported for a suspended job",  // 131
    "Operation not supported for a forwarded job",  // 132
    "Group is in HOLD",  // 133
    "Job array index error",  // 134
    "Job array index too large",  // 135
    "Job array does not exist",  // 136
    "Void calendar cannot be modified",  // 137
    "Job exists",  // 138
    "Cannot operate on element job",  // 139
    "Bad jobId",  // 140
    "Change job name is not allowed for job array",  // 141
    "Bad frame expression",  // 142
    "Frame index too long",  // 143
    "Frame index syntax error",  // 144
    "Child process died",  // 145
    "Invoker is not in specified project group",  // 146
    "No host group defined in the system",  // 147
    "No user group defined in the system",  // 148
    "Unknown jobid index file format",  // 149
    "Source file for spooling does not exist",  // 150
    "Number of failed spool hosts reached max",  // 151
    "Spool copy failed for this host",  // 152
    "Fork for spooling failed",  // 153
    "Status of spool child is not available",  // 154
    "Spool child terminated with failure",  // 155
    "Unable to find a host for spooling",  // 156
    "Cannot get $JOB_SPOOL_DIR for this host",  // 157
    "Cannot delete spool file for this host",  // 158
    "Bad user priority",  // 159
    "Job priority control undefined",  // 160
    "Job has already been requeued",  // 161
    "Remote job cannot be kill-requeued from the execution cluster",  // 162
    "Array job cannot be submitted to a NQS queue",  // 163
    "No message available",  // 164
    "Not a regular file",  // 165
    "HBD fail to create files in the directory",  // 166
    "Fail to transfer data",  // 167
    "Exceed the limit on data transferring of a msg",  // 168
    "Cannot perform this operation on a running/waiting chunk job",  // 169
    "Another evlogd is already connected",  // 170
    "Multiple first execution hosts specified",  // 171
    "Host group with only \"all\" or \"allremote\" specified as first execution host",  // 172
    "Host partition specified as first execution host",  // 173
    "\"others\" specified as first execution host",  // 174
    "Cannot specify execution host to a remote only queue",  // 175
    "Cannot submit a repetitive job to a remote only queue",  // 176
    "Cannot submit a chkpnt job to a remote only queue",  // 177
    "Cannot submit a job with exceptions to a remote only queue",  // 178
    "Cannot submit a job with time events to a remote only queue",  // 179
    "Too few processors requested",  // 180
    "Only the following parameters can be used to modify a running job: -c, -M, -W, -o, -e, -r, -We, -We+, -Wep, -rnc, -v, -oo, -eo, -Jd",  // 181
    "Cannot modify the parameters of a remote running job",  // 182
    "You must set VQB_JOB_CPULIMIT in vqd.conf to modify the CPU limit of a running job",  // 183
    "You must set VQB_JOB_MEMLIMIT in vqd.conf to modify the memory limit of a running job",  // 184
    "No error file specified before job dispatch. Error file does not exist, so error file name cannot be changed",  // 185
    "The host is locked by master KIO",  // 186
    "The action warning time is not valid",  // 187
    "You must specify both a warning action and an action warning time",  // 188
    "Dependent job arrays must be the same size",  // 189
    "Not enough slots in the specified time window",  // 190
    "Reservation ID is not valid",  // 191
    "The maximum number of reservation IDs for the 'system' or the specified user or group has been reached. The VQD administrator must delete some of the reservation IDs",  // 192
    "No hosts exported",  // 193
    "You do not have permission to do this operation",  // 194
    "The host was closed by the a cluster administrator or a remote host group administrator. The host can only be re-opened by the remote cluster administrator or remote host group administrator.",  // 195
    "Suspended by the user",  // 196
    "Suspended by the administrator",  // 197
    "Not a local host",  // 198
    "The host's lease is not active",  // 199
    "The resource reservation specifies hosts that are not accessible from this queue",  // 200
    "None of the specified hosts are exported",  // 201
    "Specified hosts or host groups do not belong to the advance reservation",  // 202
    "Operation failed because there is no connection to the remote cluster",  // 203
    "The operation could exceed configured general resource limits",  // 204
    "Cannot submit a job with special topology requirement to a preemptive queue",  // 205
    "Cannot submit a job with special topology requirement to a queue with slot reservation",  // 206
    "Cannot submit a job with special topology requirement to a queue with backfill",  // 207
    "The specified reservation policy does not exist",  // 208
    "Only root and VQD administrator can create advance reservations",  // 209
    "You do not have permission to create reservations",  // 210
    "You do not have permission to create reservations on the hosts you specified",  // 211
    "You do not have permission to create advance reservations for the time window you specified",  // 212
    "You do not have permission to create advance reservations for the feature is disabled.",  // 213
    "There no general limit defined in vqb.resources",  // 214
    "There no resource usage",  // 215
    "Convert limit data error",  // 216
    "No host meets the requested resource requirements",  // 217
    "Cannot modify job group on element of job array",  // 218
    "Cannot combine modify job group or service class option with others",  // 219
    "Service class does not exist",  // 220
    "Modify job group for job in service class is not supported",  // 221
    "User or user group is not a member of the specified service class",  // 222
    "There is no exceptional host found",  // 223
    "The warning action (signal) is not valid",  // 224
    "Extsched option syntax error",  // 225
    "Remote only queues don't accept SLA submission",  // 226
    "Cannot modify service class on element of job array",  // 227
    "Modify service class for job in job group is not supported",  // 228
    "Pending job threshold reached",  // 229
    "System concurrent job query exceeded. Try again later.",  // 230
    "Feature not enabled",  // 231
    "Host is already a member of group.",  // 232
    "Host is not a dynamic host.",  // 233
    "Host was not added with qzctl hghostadd.",  // 234
    "Cannot create job info file",  // 235
    "Cannot change rusage to a new || (or) expression after the job was dispatched",  // 236
    "Bad host group name",  // 237
    "Bad host name",  // 238
    "Operation not supported for desktop cluster",  // 239
    "The status of its parent quillary job or quillary job group or swm status is not normal",  // 240
    "Partition has no cpu allocated",  // 241
    "You cannot submit an online job to this partition. You can only submit online jobs to an ONLINE type partition",  // 242
    "You cannot submit a batch job to this partition. You can only submit batch jobs to a BATCH type partition",  // 243
    "",  // 244
    "",  // 245
    "Operation is not allowed for Quillary job",  // 246
    "The begin time is not later than current time",  // 247
    "The end time is not later than current time",  // 248
    "Bad regular expression",  // 249
    "Cannot add/delete host dynamically to a host group having regular expression",  // 250
    "Host group has no member",  // 251
    "No such application profile",  // 252
    "Processor request rejected by application profile",  // 253
    "Application profile proclimit rejected by queue",  // 254
    "Application profile name is too long",  // 255
    "Application profile level limits cannot exceed queue's hard limit(s)",  // 256
    "Cannot remove default application profile",  // 257
    "There is currently no work running. This host will open when workload is submitted",  // 258
    "Host is a remote host. Remote hosts cannot be added to a local host group.",  // 259
    "Exclusive SLA only accepts exclusive job",  // 260
    "Specified SLA only accepts non-exclusive job",  // 261
    "Performance metric sampling has already been started. Use setperiod to reset sampling period, or use stop to stop it.",  // 262
    "Performance metric sampling has not been started.",  // 263
    "Current sampling period has already been set to %%s,seconds. Ignored...",  // 264
    "Default Spool Directory is disabled",  // 265
    "Job is in an absolute priority enabled queue.  Cannot qzfirst/qzlast.",  // 266
    "Job is not in an absolute priority enabled queue",  // 267
    "Incorrect absolute priority value string",  // 268
    "Either system APS priority or ADMIN factor must be defined for this job",  // 269
    "Jobs cannot belong to both an SLA and an APS queue for which FS is a factor",  // 270
    "Cannot combine -aps with other options",  // 271
    "The ADMIN factor or system APS value specified is out of range",  // 272
    "ADMIN factors and system APS values cannot be set to zero",  // 273
    "JEX port number unknown",  // 274
    "JEX time out",  // 275
    "JEX I/O error",  // 276
    "JEX internal failure",  // 277
    "Cannot run outside VQD",  // 278
    "Validation failed due to incorrect job ID or job index",  // 279
    "Validation failed due to incorrect host selection",  // 280
    "Validation failed due to incorrect user",  // 281
    "Failed while executing tasks",  // 282
    "Failed while waiting for tasks to finish",  // 283
    "",  // 284
    "Integrity check of submitted command failed",  // 285
    "Distributed Application Framework disabled",  // 286
    "Bad runtime specification",  // 287
    "RUNLIMIT: Cannot exceed RUNTIME*JOB_RUNLIMIT_RATIO",  // 288
    "RUNTIME: Cannot exceed the hard runtime limit in the queue",  // 289
    "RUNLIMIT: Is not set by command line",  // 290
    "Current working directory name too long",  // 291
    "Job group limit must be less or equal to the limit of the parent group",  // 292
    "Cannot set job group limit because there is at least one child group that has higher limit, or has no limit at all",  // 293
    "You must specify a job array end index",  // 294
    "You must set VQB_MOD_ALL_JOBS=y in vqd.conf to modify the run time of a running job",  // 295
    "VQB_SUCCESS_EXIT_VALUES value should be an integer between 0-255",  // 296
    "VQB_SUCCESS_EXIT_VALUES value is repeated",  // 297
    "VQB_SUCCESS_EXIT_VALUES has no valid values",  // 298
    "Requeue exit value is not an integer between 0-255",  // 299
    "Requeue exit value is repeated",  // 300
    "Requeue exit value with \"all\"",  // 301
    "Requeue exit value without \"all\"",  // 302
    "No valid requeue exit values",  // 303
    "No matching job group found",  // 304
    "Non-consumable resource in the RUSAGE section",  // 305
    "Bad syntax in Advance Reservation -exec option string",  // 306
    "Unknown Advance Reservation event type",  // 307
    "Pre- and Post-Advance Reservation commands cannot have postive offsets",  // 308
    "In user created Advance Reservations, a pre- command cannot start before the Advance Reservation start time",  // 309
    "At most one pre- command and one post- command is permitted for an Advance Reservation",  // 310
    "Advance reservation ID is not valid",  // 311
    "Only recurring advance reservations can be disabled",  // 312
    "Cannot modify an active advance reservation",  // 313
    "Host slots are not available",  // 314
    "Not enough resources are available to modify the time window",  // 315
    "When using a resource requirement string (-R) to add slots to an advance reservation, you must also specify the number of slots required (-n)",  // 316
    "An advance reservation must have at least one slot. Cannot remove requested slots.",  // 317
    "Cannot switch between recurring and non-recurring reservations",  // 318
    "Cannot specify -n for a system advance reservation",  // 319
    "The disable string specified by -td is not valid",  // 320
    "The specified reservation name exists in the system",  // 321
    "The specified reservation name is not valid",  // 322
    "Cannot change the start time of an active reservation",  // 323
    "The specified reservation name is referenced by a job",  // 324
    "The reservation is already disabled for the specified period",  // 325
    "A recurring reservation cannot be disabled while it is active",  // 326
    "None of the specified hosts or host groups belongs to the reservation. Cannot modify the reservation.",  // 327
    "Resource requirement string is valid",  // 328
    "Resource requirement string is invalid",  // 329
    "Jobs are occupying slots of the advance reservation. Cannot remove requested slots.",  // 330
    "The checkpoint directory including CHKPNTDIR and jobid is longer than 4094 bytes, the job will be rejected",  // 331
    "You cannot modify advance reservations in remote clusters",  // 332
    "Requeue exit value must be enclosed in parenthesis following the keyword EXCLUDE",  // 333
    "A reservation cannot be disabled for a date in the past",  // 334
    "Cannot combine -Un with other options when removing a job from an open advance reservation",  // 335
    "Cannot remove a started job from an open advance reservation while the reservation is active",  // 336
    "Invalid time expression: must specify day for both start and end time",  // 337
    "Error in rusage section: Job-level resource requirement values must satisfy limits set by the queue-level resource requirement values",  // 338
    "Error in rusage section: Application-level resource requirement values must satisfy limits set by the queue-level resource requirement values",  // 339
    "All hosts specified in -m are not used by the queue",  // 340
    "An integer must follow an open bracket",  // 341
    "An end index must follow a dash",  // 342
    "Integers must come before and after the comma",  // 343
    "Incorrect condensed host specification",  // 344
    "The start index cannot be greater than the end index",  // 345
    "The index must be fewer than 10 digits",  // 346
    "You specified an end index that has fewer digits than the start index",  // 347
    "The end index you specified has more prefix numbers (zeroes) than that of the start index",  // 348
    "Index must be an integer or a range",  // 349
    "When you open or close a host as a host group administrator, you must use the option -C to add a comment that indicates why you are opening or closing the host.",  // 350
    "The first execution hosts specified by -m are not used by the queue",  // 351
    "Job has not started yet",  // 352
    "Accumulated run time of the job is not available",  // 353
    "SSH feature can only be used for interactive job",  // 354
    "Run time specification is less than the accumulated run time",  // 355
    "Job notify command must be less than 4096",  // 356
    "Job is not resizable",  // 357
    "Incorrect host specified for release",  // 358
    "Error 343",  // 359
    "Cannot release all slots from the first execution host",  // 360
    "Request rejected. There is a resize request in progress",  // 361
    "Incorrect number of slots specified",  // 362
    "No pending resize request",  // 363
    "Specified hosts not part of the job's allocation",  // 364
    "No slots released",  // 365
    "Cannot resize a qzforce job",  // 366
    "Resizable job feature is disabled in RUK-enabled SLA",  // 367
    "Job's execution host does not support the resizable feature",  // 368
    "Application profile does not allow resizable job",  // 369
    "Cannot add/remove \"lost and found\" hosts",  // 370
    "Cannot resize job while first host is \"lost and found\"",  // 371
    "Invalid host name",  // 372
    "A proper application profile is required by an auto-resizable job",  // 373
    "Cannot resize job because there is a pending resize request",  // 374
    "You cannot specify a number of hosts with -m option that exceeds the value of VQB_MAX_ASKED_HOSTS_NUMBER in vqd.conf",  // 375
    "ENABLE_HOST_INTERSECTION has been enabled but there is no valid intersection among advance reservation, user-specified hosts (qzpost -m), and queue-specified hosts",  // 376
    "The first execution hosts specified by -m are not used by advance reservation",  // 377
    "Jobrelay internal error",  // 378
    "Jobrelay database library internal error",  // 379
    "Jobrelay could not access the database",  // 380
    "Jobrelay could not access the hubd",  // 381
    "The BES server returned an error",  // 382
    "This operation is not supported for BES jobs",  // 383
    "You requested feature with an error in the project name",  // 384
    "The end time is not later than start time",  // 385
    "The host already belongs to a host group. Host groups generated by a host partition cannot have overlapping hosts.",  // 386
    "The application level compound resource requirement causes slot requirements conflict",  // 387
    "The queue level compound resource requirement causes slot requirements conflict",  // 388
    "Resizable job cannot have compound or alternative resource requirements",  // 389
    "Compute units cannot have overlapping hosts",  // 390
    "The compute unit cannot contain other compute units",  // 391
    "The compute unit cannot contain a host or host group as a member",  // 392
    "Only the lowest level compute units are allowed to add hosts as a member",  // 393
    "You cannot modify a compute unit resource requirement when a job is already running",  // 394
    "A compute unit resource requirement cannot be specified for auto resizable jobs",  // 395
    "No COMPUTE_UNIT_TYPES are specified in vqb.params",  // 396
    "No compute unit defined in vqb.hosts",  // 397
    "No such compute unit defined in vqb.hosts",  // 398
    "The queue must have EXCLUSIVE=CU configured to accept exclusive compute unit jobs",  // 399
    "The queue is not configured to accept this level of exclusive compute unit jobs in parameter EXCLUSIVE (vqb.queues)",  // 400
    "Job cannot be switched due to the exclusive compute unit requirement",  // 401
    "Job level compound resource requirement causes slot requirements conflict",  // 402
    "\"||\" is used in rusage[] for the queue resource requirement. It is in conflict with the job or application level compound resource requirement",  // 403
    "balance and usablecuslots cannot both be used in a compute unit resource requirement",  // 404
    "TS jobs cannot use compound resource requirement (application level)",  // 405
    "TS jobs cannot use compound resource requirement (queue level)",  // 406
    "Job dependency conditions using a job name or job name wild-card exceed limitation set by MAX_JOB_NAME_DEP in vqb.params",  // 407
    "is waiting for the remote cluster to synchronize. This could take approximately 3 minutes.",  // 408
    "Error in rusage section: The merged job-level and application-level rusage value is outside the range set by RESRSV_LIMIT defined in vqb.queues",  // 409
    "Job description too long",  // 410
    "-sim simulation submission options cannot be used in non-simulation mode",  // 411
    "The value of runtime simulation job submission option is incorrect",  // 412
    "The value of cputime simulation job submission option is incorrect",  // 413
    "The value of maxmem simulation job submission option is incorrect",  // 414
    "The value of exitstatus simulation job submission option is incorrect",  // 415
    "Incorrect syntax in -sim simulation job submission options",  // 416
    "Include the -sim option when submitting a job using VQD Simulator",  // 417
    "Slot pool queue does not have enough job slots",  // 418
    "Guaranteed resource pool does not exist",  // 419
    "Guarantee SLA and user mismatch",  // 420
    "Guarantee SLA and queue mismatch",  // 421
    "Guarantee SLA and application profile mismatch",  // 422
    "Guarantee SLA and project mismatch",  // 423
    "Guarantee SLA and user fairshare group mismatch",  // 424
    "Guarantee SLA cannot access queue due to queue and user fairshare mismatch",  // 425
    "SLA is not a guarantee type SLA",  // 426
    "Job cannot access guarantee SLA",  // 427
    "This operation requires changing the attached guarantee type SLA. This is not permitted once the job has started",  // 428
    "This operation is not allowed for guarantee type SLAs",  // 429
    "qzlive request partially succeeded",  // 430
    "qzlive request rejected",  // 431
    "",  // 432
    "The number of job requests in one pack exceeds the limitation set by VQB_MAX_PACK_JOBS",  // 433
    "Pack submission disabled by VQB_MAX_PACK_JOBS in vqd.conf",  // 434
    "Guarantee SLA and license project mismatch",  // 435
    "Job requests both project mode and cluster mode Seat Broker resources",  // 436
    "Performance metrics logging is already enabled",  // 437
    "reserved",  // 438
    "Operation not supported for VQD/ZQ execution cluster",  // 439
    "The destination queue does not include cluster where job is forwarded",  // 440
    "The hostname exists in more than one cluster",  // 441
    "Bad host specification: The hostname exists in more than one cluster",  // 442
    "Job is being forced to run or forward, job control commands are disabled for now",  // 443
    "Cannot force job to run on leased host in VQD/ZQ mode",  // 444
    "The specified hosts in qzforce must all belong to the same cluster",  // 445
    "Bad host specification: local cluster name cannot be specified",  // 446
    "Keyword others must be specified with at least one local (or leased) host name or host group",  // 447
    "You must specify a host name or a host group name. You cannot specify a cluster name",  // 448
    "Execution cluster cannot be changed for a forwarded job",  // 449
    "",  // 450
    "Cluster name specified as first execution host",  // 451
    "Bad host format",  // 452
    "hubd is restarting. Cannot process reconfig command",  // 453
    "hubd is using duplicate event log. Cannot support parallel restart",  // 454
    "Encounter file reading boundary",  // 455
    "Do not support parallel hubd restart on windows",  // 456
    "Host, host group, or cluster cannot be used by this queue",  // 457
    "Cannot modify the number of processors for a forwarded job",  // 458
    "Host name or host group name is not valid",  // 459
    "Remote host or hostgroup cannot be used in qzlines -m option",  // 460
    "Job has already been forwarded to this cluster",  // 461
    "Cannot combine -m <cluster_name> with other options",  // 462
    "No matching job found",  // 463
    "Queue is not configured to forward jobs to this cluster",  // 464
    "Hosts requested do not belong to the cluster",  // 465
    "Job is being returned from the remote cluster.",  // 466
    "Using qzforce to run a job with compound resource requirements on a remote cluster is not supported.",  // 467
    "Job is being requeued.",  // 468
    "Cannot use a cluster name with other names.",  // 469
    "The specified log directory for query diagnosis does not exist or has no write permission.",  // 470
    "The specified duration for query diagnosis is not valid.",  // 471
    "Job is being killed.",  // 472
    "This command cannot be embedded within qzpost.",  // 473
    "Create new job data failed in query hubd",  // 474
    "New job refresh is not enabled",  // 475
    "Remote host is not supported",  // 476
    "Vireo Cluster job cannot use compound or alternatve resource requirement",  // 477
    "Vireo Cluster job cannot use multiphase memory reservation",  // 478
    "Vireo Cluster job cannot use duration in memory reservation",  // 479
    "The host you specified does not exist",  // 480
    "No hosts in the cluster",  // 481
    "Incorrect provision ID",  // 482
    "Incorrect provision Job ID",  // 483
    "No provision requests in the cluster",  // 484
    "No hosts in the cluster",  // 485
    "The virtual machine you specified does not exist",  // 486
    "No Vireo Cluster template requests found",  // 487
    "No Vireo Cluster templates found in the cluster",  // 488
    "The Vireo Cluster template you specified does not exist",  // 489
    "Incorrect parameter",  // 490
    "Cannot operate on hosts in the Provisioning state",  // 491
    "Cannot operate on hosts in the Saved state",  // 492
    "Cannot operate on hosts waiting for the slave batch daemon to start up",  // 493
    "Vireo Cluster jobs cannot be resizable jobs",  // 494
    "Cannot specify virtual machines",  // 495
    "Vireo Cluster jobs cannot be chunk jobs",  // 496
    "Cannot combine vc_vmaction with Vireo Cluster physical machine jobs",  // 497
    "Cannot modify the Vireo Cluster job because it is running on a virtual machine",  // 498
    "Cannot modify the Vireo Cluster jobs because the job is waiting for a virtual machine to be restored",  // 499
    "Cannot modify the Vireo Cluster job to be a non-Vireo Cluster job after the job is running",  // 500
    "Error in the rusage section: The job-level resource requirement (mem) round-up value exceeds the limit set by the queue-level resource requirement (mem) value",  // 501
    "Error in the rusage section: The application-level resource requirement (mem) round-up value exceeds the limit set by the queue-level resource requirement (mem) value",  // 502
    "The default memory requirement value (VC_DEFAULT_JOB_MEMSIZE) is outside the range set by RESRSV_LIMIT defined in vqb.queues",  // 503
    "Error in the rusage section: The job-level resource requirement (mem) value exceeds the largest memory size in VC_VM_MEMSIZE_DEFINED",  // 504
    "Error in the rusage section: The application-level resource requirement (mem) value exceeds the largest memory size in VC_VM_MEMSIZE_DEFINED",  // 505
    "Error in the rusage section: The queue-level resource requirement (mem) value exceeds the largest memory size in VC_VM_MEMSIZE_DEFINED",  // 506
    "Not a Vireo Cluster job",  // 507
    "No template specified",  // 508
    "Cannot modify the non-Vireo Cluster job to be a Vireo Cluster job after the job is running",  // 509
    "Cannot modify Vireo Cluster job options after the job is running",  // 510
    "Vireo Cluster template name was not requested at the job level",  // 511
    "Not a Vireo Cluster VM job",  // 512
    "Vireo Cluster is not enabled",  // 513
    "The virtual machines cannot be specified with other machine types",  // 514
    "The pure hypervisors cannot be specified with other machine types",  // 515
    "Cannot operate on the job because it is already saved into a disk image",  // 516
    "Cannot operate on non-Vireo Cluster hosts",  // 517
    "Cannot restore the virtual machine on a non-hypervisor host",  // 518
    "Cannot restore the virtual machine due to different resource group",  // 519
    "Cannot restore the virtual machine due to insufficient memory or number of CPUs",  // 520
    "Cannot restore the virtual machine because the virtual machine is not found",  // 521
    "Unable to restore the virtual machine",  // 522
    "Other workload is on the virtual machine",  // 523
    "Cannot specify a pure hypervisor",  // 524
    "Unable to provision the physical or virtual machine",  // 525
    "Cannot specify Vireo Cluster hosts together with non-Vireo Cluster hosts",  // 526
    "Idgate is invalid for query hubd, wait new query hubd startup",  // 527
    "Job is not forwarded pending job. Use qzredo -p only to recall forwarded pending jobs.",  // 528
    "This option cannot be used for a Farlink checkpointable job.",  // 529
    "Incorrect virtual machine preemption action syntax",  // 530
    "Vireo Cluster jobs cannot be switched while being migrated",  // 531
    "Cannot change a resource requirement for a forwarded job in VQD/ZQ to a compound or alternative resource requirement",  // 532
    "Job level alternative resource requirement causes slots requirements conflict",  // 533
    "The application level alternative resource requirement causes slots requirements conflict",  // 534
    "The queue level alternative resource requirement causes slots requirements conflict",  // 535
    "TS jobs cannot use alternative resource requirement (application level)",  // 536
    "TS jobs cannot use alternative resource requirement (queue level)",  // 537
    "\"||\" is used in rusage[] for the queue resource requirement. It is in conflict with the job or application level alternative resource requirement",  // 538
    "Using qzforce to run a job with alternative resource requirements on a remote cluster is not supported",  // 539
    "Resizable jobs cannot belong to queues with compound or alternatve resource requirements",  // 540
    "Job is locked while being modified. Try again later",  // 541
    "Farlink qzamend cannot be used on a remote cluster that runs an older release",  // 542
    "Parameter is not allowed to be modified on forwarded job",  // 543
    "Cannot determine the remote execution host",  // 544
    "Cannot specify preference for excluded clusters with the -clusters option",  // 545
    "Cannot use all with others when specifying clusters with the -clusters option",  // 546
    "Excluded clusters cannot be used without all when using the -clusters option",  // 547
    "The net cluster list is empty",  // 548
    "Cannot use -m with -clusters",  // 549
    "Cannot specify duplicate cluster names with the -clusters option",  // 550
    "The advance reservation does not belong to the clusters specified with the -clusters option",  // 551
    "Cluster name specified with the -clusters option is not valid",  // 552
    "Cluster name specified with the -clusters option is not defined in the queue for the forwarding clusters",  // 553
    "Cannot use others alone. Specify at least one cluster name with the -clusters option",  // 554
    "VQD/ZQ does not support -clusters|-clustersn option",  // 555
    "qzamend -clusters|-clustersn only supports local pending job",  // 556
    "Cannot specify a local cluster alone with the -clusters option when using a remote-only queue",  // 557
    "Cannot change the job's effective resource requirement to compound resource requirement after the job was dispatched",  // 558
    "Cannot change the job's effective resource requirement to alternative resource requirement after the job was dispatched",  // 559
    "Cannot change the job's effective resource requirement from compound to simple after the job was dispatched",  // 560
    "Cannot modify execution host specification for a forwarded job",  // 561
    "Cannot modify queue for a forwarded job",  // 562
    "Cannot modify dependency condition for a forwarded job",  // 563
    "Cannot modify service class for a forwarded job",  // 564
    "No seat broker resource found in rusage",  // 565
    "Master host or master candidate host in VQD/ZQ submission cluster cannot run job",  // 566
    "Remote queue cannot accept job",  // 567
    "Job requests both fast dispatch project mode and project mode Seat Broker resources",  // 568
    "Cannot specify the remote cluster name with the -m option in Farlink or Single-Cluster mode",  // 569
    "Resource requirement values for the job must be within the limits set by the queue-level resource requirement values",  // 570
    "The rusage value for the job is outside the range set by RESRSV_LIMIT in vqb.queues",  // 571
    "More than one virtual machine cannot be requested",  // 572
    "Cannot specify the keyword \"none\" with Vireo Cluster template names",  // 573
    "The Vireo Cluster templates you specified cannot provision the virtual machines",  // 574
    "The Vireo Cluster templates you specified cannot provision the physical machines",  // 575
    "Cannot specify the keyword \"any\" with Vireo Cluster template names",  // 576
    "Other Vireo Cluster options cannot be combined when the Vireo Cluster template name \"none\" is specified",  // 577
    "Other Vireo Cluster options cannot be combined when the Vireo Cluster template name is being removed",  // 578
    "The Vireo Cluster job's templates cannot provision the virtual machines",  // 579
    "The Vireo Cluster job's templates cannot provision the physical machines",  // 580
    "The preemption action for the virtual machine was not requested at the job level",  // 581
    "Cannot modify the Vireo Cluster job resource requirement after the job is running or the job is saved",  // 582
    "VQD_WV_NETWORK_NUM is not configured",  // 583
    "Bad network requirement syntax",  // 584
    "Invalid type in network requirement",  // 585
    "Protocol name is not valid in network requirement",  // 586
    "Cannot speicify instance for TQE job in IP mode",  // 587
    "Network usage is not valid in network requirement",  // 588
    "Window instance is not valid in network requirement",  // 589
    "Bad keyword in network requirement",  // 590
    "Specified protocol count for network requirement is out of range",  // 591
    "Mode is not valid in network requirement",  // 592
    "Network dedicated usage cannot be used together with IP mode",  // 593
    "Cannot force a job with network requirement to run",  // 594
    "Cannot change running job's network requirement",  // 595
    "Cannot resize a job with network requirement",  // 596
    "Cannot exceed queue MAX_PROTOCOL_INSTANCES",  // 597
    "The queue must have EXCLUSIVE configured to accept an affinity job with the exclusive \"alljobs\" requirement",  // 598
    "Incorrect qzgrow request for affinity job",  // 599
    "TQE job cannot be checkpointed",  // 600
    "Cannot exceed cluster MAX_PROTOCOL_INSTANCES",  // 601
    "No such global policy name",  // 602
    "No such global fairshare participant cluster",  // 603
    "No global fairshare defined in the system",  // 604
    "This cluster is not GRL cluster",  // 605
    "This host is not master candidate",  // 606
    "Unknown GRL cluster name",  // 607
    "Job can be found but only in the zombie list",  // 608
    "VC virtual machine checkpoint job must be rerunnable",  // 609
    "VC virtual machine checkpoint job can not be regular checkpointable",  // 610
    "VC virtual machine checkpoint job must be VM job",  // 611
    "Bad VC checkpoint period argument",  // 612
    "Protocol count is not valid in network requirement",  // 613
    "Queue level per job host limit is exceeded",  // 614
    "System concurrent query exceeded. Try again later.",  // 615
    nullptr,
};

static_assert(sizeof(vqb_errmsg) / sizeof(vqb_errmsg[0]) == VQB_NERR + 1,
              "one text per batch error number and the end entry");

// Message catalogue numbers that go with vqb_errmsg, indexed by the same batch error number. Entry
// n holds n + 100 up to entry 614, which holds 714, so number 18, "No such queue", is looked up as
// 118; the two entries listed after that hold 0. tableText reads both arrays at one index, so a
// new number has to be entered at the same place in each. Entries left off the end of an
// initializer become 0 or null without a compile error.
const int vqb_errmsg_ID[VQB_NERR + 1] = {
    100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
    110, 111, 112, 113, 114, 115, 116, 117, 118, 119,
    120, 121, 122, 123, 124, 125, 126, 127, 128, 129,
    130, 131, 132, 133, 134, 135, 136, 137, 138, 139,
    140, 141, 142, 143, 144, 145, 146, 147, 148, 149,
    150, 151, 152, 153, 154, 155, 156, 157, 158, 159,
    160, 161, 162, 163, 164, 165, 166, 167, 168, 169,
    170, 171, 172, 173, 174, 175, 176, 177, 178, 179,
    180, 181, 182, 183, 184, 185, 186, 187, 188, 189,
    190, 191, 192, 193, 194, 195, 196, 197, 198, 199,
    200, 201, 202, 203, 204, 205, 206, 207, 208, 209,
    210, 211, 212, 213, 214, 215, 216, 217, 218, 219,
    220, 221, 222, 223, 224, 225, 226, 227, 228, 229,
    230, 231, 232, 233, 234, 235, 236, 237, 238, 239,
    240, 241, 242, 243, 244, 245, 246, 247, 248, 249,
    250, 251, 252, 253, 254, 255, 256, 257, 258, 259,
    260, 261, 262, 263, 264, 265, 266, 267, 268, 269,
    270, 271, 272, 273, 274, 275, 276, 277, 278, 279,
    280, 281, 282, 283, 284, 285, 286, 287, 288, 289,
    290, 291, 292, 293, 294, 295, 296, 297, 298, 299,
    300, 301, 302, 303, 304, 305, 306, 307, 308, 309,
    310, 311, 312, 313, 314, 315, 316, 317, 318, 319,
    320, 321, 322, 323, 324, 325, 326, 327, 328, 329,
    330, 331, 332, 333, 334, 335, 336, 337, 338, 339,
    340, 341, 342, 343, 344, 345, 346, 347, 348, 349,
    350, 351, 352, 353, 354, 355, 356, 357, 358, 359,
    360, 361, 362, 363, 364, 365, 366, 367, 368, 369,
    370, 371, 372, 373, 374, 375, 376, 377, 378, 379,
    380, 381, 382, 383, 384, 385, 386, 387, 388, 389,
    390, 391, 392, 393, 394, 395, 396, 397, 398, 399,
    400, 401, 402, 403, 404, 405, 406, 407, 408, 409,
    410, 411, 412, 413, 414, 415, 416, 417, 418, 419,
    420, 421, 422, 423, 424, 425, 426, 427, 428, 429,
    430, 431, 432, 433, 434, 435, 436, 437, 438, 439,
    440, 441, 442, 443, 444, 445, 446, 447, 448, 449,
    450, 451, 452, 453, 454, 455, 456, 457, 458, 459,
    460, 461, 462, 463, 464, 465, 466, 467, 468, 469,
    470, 471, 472, 473, 474, 475, 476, 477, 478, 479,
    480, 481, 482, 483, 484, 485, 486, 487, 488, 489,
    490, 491, 492, 493, 494, 495, 496, 497, 498, 499,
    500, 501, 502, 503, 504, 505, 506, 507, 508, 509,
    510, 511, 512, 513, 514, 515, 516, 517, 518, 519,
    520, 521, 522, 523, 524, 525, 526, 527, 528, 529,
    530, 531, 532, 533, 534, 535, 536, 537, 538, 539,
    540, 541, 542, 543, 544, 545, 546, 547, 548, 549,
    550, 551, 552, 553, 554, 555, 556, 557, 558, 559,
    560, 561, 562, 563, 564, 565, 566, 567, 568, 569,
    570, 571, 572, 573, 574, 575, 576, 577, 578, 579,
    580, 581, 582, 583, 584, 585, 586, 587, 588, 589,
    590, 591, 592, 593, 594, 595, 596, 597, 598, 599,
    600, 601, 602, 603, 604, 605, 606, 607, 608, 609,
    610, 611, 612, 613, 614, 615, 616, 617, 618, 619,
    620, 621, 622, 623, 624, 625, 626, 627, 628, 629,
    630, 631, 632, 633, 634, 635, 636, 637, 638, 639,
    640, 641, 642, 643, 644, 645, 646, 647, 648, 649,
    650, 651, 652, 653, 654, 655, 656, 657, 658, 659,
    660, 661, 662, 663, 664, 665, 666, 667, 668, 669,
    670, 671, 672, 673, 674, 675, 676, 677, 678, 679,
    680, 681, 682, 683, 684, 685, 686, 687, 688, 689,
    690, 691, 692, 693, 694, 695, 696, 697, 698, 699,
    700, 701, 702, 703, 704, 705, 706, 707, 708, 709,
    710, 711, 712, 713, 714, 0, 0,
};

static_assert(sizeof(vqb_errmsg_ID) / sizeof(vqb_errmsg_ID[0]) == VQB_NERR + 1,
              "one catalogue number per text");

namespace {

// Catalogue numbers (set 13) of the texts composed here.
constexpr int kMsgRetryDefault = 3;
// Numbers 3 to 6 are the formats for notices without a configured value; printNotice fills the
// built-in text into them. The composed texts share the catalogue set with vqb_errmsg_ID, whose
// numbers for the table start at 100, so a further number added here has to stay below 100 to keep
// clear of them.
constexpr int kMsgDownDefault = 4;
constexpr int kMsgBusyDefault = 5;
constexpr int kMsgConnectFailDefault = 6;
// Numbers 7 to 10 are the formats for notices whose wording comes from vqbParams. They do not run
// parallel to 3 to 6: busy has 5 and 7, down 4 and 8, connect failure 6 and 9, retry 3 and 10. One
// number therefore cannot be derived from the other, and each notice passes both to printNotice.
constexpr int kMsgBusyValue = 7;
constexpr int kMsgDownValue = 8;
constexpr int kMsgConnectFailValue = 9;
constexpr int kMsgRetryValue = 10;
// Words put in front of a raw errno value for which there is no system text. vqb_sysmsg passes
// this entry as a string argument and appends the value itself, so a translation holds words only;
// a conversion such as %d in it would be printed literally.
constexpr int kMsgUnknownSys = 98;
// In contrast to kMsgUnknownSys, this entry is used as a format. It receives one int, the error
// number that lies outside the table, so a translation may contain one %d and no other conversion
// that takes an argument.
constexpr int kMsgUnknownNum = 99;

// Room of a composed error text; longer texts are cut.
constexpr size_t kMsgSize = 1024;
// Room of vqb_sperror's result, terminator included.
constexpr size_t kSperrorSize = 256;

// The batch error number together with the buffer for the text composed from it. Both members have
// initializers, so BatchErrState{} is the starting state: number 0, whose table text is "No
// error", and a zeroed buffer. vqb_errnoReset_ relies on this, and a member added later needs an
// initializer too if the reset is to cover it.
struct BatchErrState {
    // Written from outside through the address that vqb_errno returns, so nothing checks the value
    // when it is stored. The range check happens on reading, in vqb_sysmsg.
    int errNum = 0;            // vqberrno
    // Left as it was when vqb_sysmsg answers straight from the table, so it may still hold the
    // text of an earlier error. Use the pointer vqb_sysmsg returns and do not read this buffer in
    // its place.
    char msg[kMsgSize] = {};   // composed text returned by vqb_sysmsg
};

// The single instance for the process. It has static storage, so pointers to its number and its
// buffer stay valid until the process ends, and all threads work on the same number and the same
// buffer.
BatchErrState errState;

// Looks up the text of one batch error number, using the two parallel tables. There is no bounds
// check here: n must lie between 0 and VQB_NERR - 1, which vqb_sysmsg establishes before it calls.
// At VQB_NERR the built-in text would be the null end entry, and beyond it both reads would leave
// the arrays.
const char *tableText(int n) {
    // For n = 17 this asks for catalogue number 117 and hands over "User permission denied" as the
    // built-in text. The pointer is passed on without a copy, so callers must neither change nor
    // free it.
    return _i18n_msg_get(vq_catd, VQB_NL_SETN, vqb_errmsg_ID[n], vqb_errmsg[n]);
}

// The system's text for an error number, or null when it has none.
const char *systemErrorText(int err) {
    // strerror cannot tell whether a number is known, because it answers an unknown one with a
    // text such as "Unknown error 9999" and not with null. strerrordesc_np, a GNU extension, does
    // return null for it, so it serves as the test only.
    if (strerrordesc_np(err) == nullptr)
        return nullptr;
    // The wording is taken from strerror because it follows the locale, whereas strerrordesc_np
    // returns the untranslated text. The string belongs to the C library and a later strerror call
    // may replace it, so the caller has to use it promptly, as vqb_sysmsg does by formatting it
    // into its buffer.
    return strerror(err);
}

// One waiting notice: the key's value when it is set (nothing when it is
// the empty text), else the built-in text.
void printNotice(int key, int defaultNum, const char *defaultText, int valueNum) {
    // The key is used as an index without a check, so it has to be one of the BP_ constants that
    // belong to vqbParams. The value is read anew at each call and not kept, so a parameter that
    // changes between two notices shows in the second one.
    const char *value = vqbParams[key].paramValue;
    // Null and empty mean different things here: null is a parameter that was not set and selects
    // the built-in notice, while an empty value silences the notice. Null has to be tested first,
    // because the other test reads value[0].
    if (value == nullptr) {
        // The catalogue entry is the format and the built-in text its argument. With the default
        // "%s\n" the down notice comes out as "VQD is down. Please wait ..." and a newline. A
        // single string argument is passed, so an entry may hold at most one %s and has to bring
        // its own newline.
        fprintf(stderr, _i18n_msg_get(vq_catd, VQB_NL_SETN, defaultNum, "%s\n"), defaultText);
    } else if (value[0] != '\0') {
        // The configured text travels as an argument and not as the format, so a percent sign in
        // it, as in "disk 90% full", is printed as it stands.
        fprintf(stderr, _i18n_msg_get(vq_catd, VQB_NL_SETN, valueNum, "%s\n"), value);
    }
}

}  // namespace

// Returns the address of the number, not its value, so one call serves for both reading and
// assigning, in the way C libraries expose errno. The address does not change during the life of
// the process; vqb_errnoReset_ assigns to the same object, so a pointer fetched earlier then sees
// 0.
int *vqb_errno(void) {
    return &errState.errNum;
}

// Gives the text for the current batch error number in one of four forms: a message for a number
// outside the table, the table text with the system's reason, the table text with the base
// library's reason, or the table text alone. The first three are built in errState.msg and last
// until the next composed text or a reset; the fourth is the looked-up string itself. The caller
// must not free or modify the result, and has to copy it to keep it across further calls.
const char *vqb_sysmsg(void) {
    // Taken before anything else, because the catalogue lookups, snprintf and strerror may each
    // change errno. The system call branch has to describe the failure the caller met, not one
    // that happened while this text was being put together.
    const int err = errno;
    // The number is read once, so the value that passes the range check below is the same one that
    // later indexes the tables, even if something called in between assigns a new number.
    const int n = errState.errNum;
    char *buf = errState.msg;
    // Starts out pointing at the buffer, which fits the three branches that compose a text there.
    // Only the last branch redirects it, so a plain table text is returned without copying and
    // without the buffer's length limit.
    const char *text = buf;

    // This test has to come first, since the branches below use n as an index. It catches negative
    // numbers and also VQB_NERR itself, where vqb_errmsg holds its null end entry, so the highest
    // number that reaches the table is VQB_NERR - 1.
    if (n < 0 || n >= VQB_NERR) {
        // The format is fetched apart from the snprintf call, and the number goes in afterwards,
        // so translators can place it where their language wants it.
        const char *fmt = _i18n_msg_get(vq_catd, VQB_NL_SETN, kMsgUnknownNum,
                                        "Unknown batch system error number %d");
        // With n = -1 and the built-in format the buffer reads "Unknown batch system error number
        // -1". The size argument makes snprintf cut after 1023 characters and still terminate the
        // text, however long a translated format is.
        snprintf(buf, kMsgSize, fmt, n);
    } else if (n == VQBE_SYS_CALL) {
        // Zero is kept away from the lookup because the C library does have a text for it,
        // "Success", which would contradict a message about a failed call. An errno of 0 can occur
        // when something reset it between the failure and this call, or when the number was set
        // without a failing system call.
        const char *sys = err > 0 ? systemErrorText(err) : nullptr;
        // Null has two causes here: an errno of 0 or below, and a positive one the system does not
        // know, such as 9999. Both are reported by their number in the other branch.
        if (sys != nullptr) {
            // The table text says that a system call failed, and the system's text says why. For
            // errno 2 on Linux in the C locale the part after the colon is "No such file or
            // directory".
            snprintf(buf, kMsgSize, "%s: %s", tableText(n), sys);
        } else {
            // With no text available the raw value is printed, so the reader still has something
            // to look up. For errno 0 and the built-in wording, the table text is followed by
            // ":unknown system error 0". The value printed is the saved one, since errno itself
            // may have changed by now.
            snprintf(buf, kMsgSize, "%s:%s %d", tableText(n),
                     _i18n_msg_get(vq_catd, VQB_NL_SETN, kMsgUnknownSys, "unknown system error"),
                     err);
        }
    } else if (n == VQBE_VQDLIB) {
        // The reason lies one layer down, in the base library, so it is asked for its own text.
        // The call comes before tableText, so errno still has its entry value at this point, and
        // the saved copy of errno is not used for the message in this branch.
        const char *base = vq_sysmsg();
        // A null reason is replaced by an empty string because passing null to %s is undefined
        // behaviour; the message then simply ends after the colon and the space.
        snprintf(buf, kMsgSize, "%s: %s", tableText(n), base != nullptr ? base : "");
    } else {
        // These numbers explain themselves, so the looked-up string is returned as it is. Number 4
        // gives "Job has already finished" unless the catalogue supplies other wording, and number
        // 0 gives "No error". The buffer is not touched, so a text composed earlier survives this
        // branch.
        text = tableText(n);
    }
    // Gives errno back its entry value, so asking for the text does not disturb the caller's own
    // error handling, and a second call for the same failed system call composes the same message
    // again.
    errno = err;
    return text;
}

// Writes the current batch error to standard error as one complete line, in the manner of perror.
// A null prefix is left out together with its colon, while an empty one still yields ": " at the
// start. For a failed system call, errno must still be the one from that call on entry, because
// vqb_sysmsg reads it. The error number itself is not cleared by printing.
void vqb_perror(const char *prefix) {
    // The whole line is assembled here and handed over in one fputs. Standard error is unbuffered,
    // so writing prefix, text and newline separately would let the output of other processes on
    // the same terminal fall between them.
    std::string line;
    // Needed because building a std::string from a null pointer is undefined behaviour.
    if (prefix != nullptr) {
        line = prefix;
        line += ": ";
    }
    // Appending copies the text, so the pointer into the shared state is not needed beyond this
    // line. For prefix "qzpost" and number 18 the line now reads "qzpost: No such queue", with the
    // built-in wording.
    line += vqb_sysmsg();
    line += '\n';
    // fputs writes the characters as they are. Passing the line to fprintf as a format would make
    // any percent sign in the prefix or the message act as a conversion.
    fputs(line.c_str(), stderr);
}

// Returns prefix and error text as a newly allocated string that the caller owns and releases with
// free, or null when the allocation fails. The result has at most 255 characters: the prefix
// "qzpost" and its separator take 8, which leaves 247 for the error text, and the remainder is cut
// without notice. Callers that need the full text use vqb_sysmsg.
char *vqb_sperror(const char *prefix) {
    // A separate local buffer is required, because the text from vqb_sysmsg may already lie in
    // errState.msg. Formatting into that buffer would have snprintf read and write overlapping
    // memory, which is undefined.
    char buf[kSperrorSize];
    // Fetched first, while errno still belongs to the caller's failure; the formatting and the
    // allocation that follow may change it.
    const char *text = vqb_sysmsg();
    // The two cases need two formats, since a null prefix must not reach a %s. Either way the text
    // is terminated within the buffer, so strdup can rely on finding its end.
    if (prefix != nullptr)
        snprintf(buf, sizeof buf, "%s: %s", prefix, text);
    else
        snprintf(buf, sizeof buf, "%s", text);
    // The copy separates the result from both the local buffer, which ends with this function, and
    // errState. Unlike the pointer from vqb_sysmsg, it does not change when another error is
    // reported.
    char *copy = strdup(buf);
    // A failed copy is reported through vqerrno, while errState.errNum keeps the error that was
    // being described, so vqb_sysmsg can still be asked for it. For a failed system call the
    // reason would differ by then, because a failing strdup sets errno to ENOMEM.
    if (copy == nullptr)
        vqerrno = 23;
    return copy;
}

// Works like vqb_perror but leaves the line open: no newline is added, so whatever goes to
// standard error next continues on the same line. A null text is left out with its colon, and the
// result then consists of the error text alone.
void sub_perror(const char *text) {
    std::string line;
    if (text != nullptr) {
        line = text;
        line += ": ";
    }
    // With text "night" and number 18 the output is "night: No such queue" in the built-in
    // wording. As in vqb_perror, errno has to be intact up to this call if the number stands for a
    // failed system call.
    line += vqb_sysmsg();
    // Standard error is unbuffered, so the unfinished line appears at once and does not wait for a
    // newline.
    fputs(line.c_str(), stderr);
}

// Prints a message the caller picks, not the current error: neither errState nor errno is
// consulted. msgNum is looked up in the same catalogue set as the error table, with defaultText as
// the built-in wording. Either pointer may be null and its part is then left out. The newline
// belongs to the message, so a call with a prefix alone leaves the line open, and a call with two
// null pointers prints nothing.
void vqb_errorByCmd(const char *prefix, const char *defaultText, int msgNum) {
    if (prefix != nullptr)
        fprintf(stderr, "%s: ", prefix);
    // The message is an argument here and the format is fixed, so percent signs in the catalogue
    // text are printed literally and the text must not bring its own newline. In printNotice the
    // catalogue entry is the format instead, so entries written for one use do not suit the other.
    if (defaultText != nullptr)
        fprintf(stderr, "%s\n", _i18n_msg_get(vq_catd, VQB_NL_SETN, msgNum, defaultText));
}

// Only prints and returns; any waiting or retrying is left to the caller, and each call prints the
// notice again. With BP_VQB_HBD_DOWN_MSG set to "Back at 14:00", that text replaces the built-in
// sentence.
void printHbdDownMsg(void) {
    printNotice(BP_VQB_HBD_DOWN_MSG, kMsgDownDefault, "VQD is down. Please wait ...",
                kMsgDownValue);
}

// The key, the two catalogue numbers and the built-in text have to describe the same notice.
// printNotice cannot detect a mismatch, and a wrong number would fetch the format of a different
// message.
void printHbdBusyMsg(void) {
    printNotice(BP_VQB_HBD_BUSY_MSG, kMsgBusyDefault,
                "VQD is processing your request. Please wait ...", kMsgBusyValue);
}

// The notice does not say why the connection failed, as errno and the batch error number are not
// read. Code that wants to show the reason has to print it separately, for instance with
// vqb_perror.
void printHbdConnectFailMsg(void) {
    printNotice(BP_VQB_HBD_CONNECT_FAIL_MSG, kMsgConnectFailDefault,
                "Cannot connect to VQD. Please wait ...", kMsgConnectFailValue);
}

// The built-in text resembles that of batch error 230 but is independent of it: the notice neither
// reads nor sets the error number, and changing the table entry does not change what is printed
// here.
void printHbdRetryMsg(void) {
    printNotice(BP_VQB_HBD_QUERY_RETRY_MSG, kMsgRetryDefault,
                "Batch system concurrent job query limit exceeded. VQD is retrying. Please wait ...",
                kMsgRetryValue);
}

// Returns the error state to its starting values, after which vqb_sysmsg answers with the text of
// number 0. errno and vqerrno are separate and keep their values.
void vqb_errnoReset_(void) {
    // Replaces the contents of the object and not the object itself, so addresses handed out by
    // vqb_errno remain usable. The buffer is zeroed along with the number, which means a composed
    // text still held from vqb_sysmsg turns into an empty string; copy it first if it is needed
    // later.
    errState = BatchErrState{};
}
