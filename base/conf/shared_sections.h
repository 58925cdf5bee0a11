// The sections of the shared file: Resource (the resources hosts may offer),
// NewIndex (additional load indices), HostType, HostModel (models with CPU
// factors and architecture names) and Cluster (the clusters with their
// server hosts). Each reader is called after the section's Begin line,
// reads up to and including its End line, and gives 1 when the section was
// read and 0 when it was empty, rejected or abandoned. Bad lines are logged
// and dropped one by one. The records filled are the shared information
// record and the cluster part of sConf.
//
// includedFile is 1 while an included file is read: "#include" lines met
// inside a section are then logged as such.
#pragma once

#include <cstdio>

#include "base/conf/section_reader.h"

// The 18 characters that names of resources, indices, host types and
// models may not hold, in the order the messages print them.
#define VQ_ILLEGAL_NAME_CHARS ".!-=+*/[]@:&|{}'`\""

int do_Resources(FILE *fp, int *lineNum, const char *fileName, int includedFile);
int do_Index(FILE *fp, int *lineNum, const char *fileName, int includedFile);
int do_HostTypes(FILE *fp, int *lineNum, const char *fileName, int includedFile);
int do_HostModels(FILE *fp, int *lineNum, const char *fileName, int includedFile);
int do_Clusters(FILE *fp, int *lineNum, const char *fileName, int includedFile);

// Defines the index of a filled NewIndex key list (INTERVAL, INCREASING,
// DESCRIPTION, NAME); 1 when defined, 0 when rejected.
int setIndex(confKeyEnt *keyList, const char *fileName, int lineNum);

// 1 when the type was added, 0 otherwise (logged).
int addHostType(const char *typeName, const char *fileName, int lineNum);

// 1 when the model entry was added, 0 otherwise (logged). arch may be NULL.
int addHostModel(const char *model, const char *arch, const char *fileName, int lineNum, float factor);
