// Usage texts of the submit, modify and restart commands.
#include "batch/submit/sub_usage.h"

#include <cstdio>
#include <cstdlib>

#include "base/runtime/i18n.h"
#include "batch/core/vqb_init.h"
#include "batch/submit/submit_rec.h"

namespace {

// One item of a text: two tabs in front, a line end after it.
void item(const char *text) { fprintf(stderr, "\t\t%s\n", text); }

void restartUsage(bool grid) {
    fprintf(stderr, ": qzrevive [-h] [-V] [-x] [-f] [-N] [-B] [-q \"queue_name...\"] \n");
    item(grid
             ? "[-m \"host_name[+[pref_level]] | host_group[+[pref_level] | cluster_name[+[pref_level] ...\"]"
             : "[-m \"host_name[+[pref_level]] | host_group[+[pref_level] ...\"]");
    item("[-w 'dependency_expression'] [-b begin_time] [-t term_time]");
    item("[-wa job_warning_action] [-wt job_action_warning_time]");
    item("[-c [hour:]minute[/host_name|/host_model]]");
    item("[-F file_limit] [-D data_limit]");
    item("[-C core_limit] [-M mem_limit] ");
    item("[-W run_limit[/host_name|/host_model]] ");
    item("[-S stack_limit] [-E \"pre_exec_command [argument ...]\"]");
    item("[-G user_group] [-g job_group] checkpoint_dir[job_ID | \"job_ID[index]\"]");
    item(_i18n_msg_get(vq_catd, 13, 447, "[-a additional_esift_information]"));
}

void modifyUsage(bool batch, bool js, bool grid) {
    fprintf(stderr, ": qzamend [-h] [-V] [-x | -xn]");
    if (js) fprintf(stderr, " [-O][-T time_event | -Tn] [[-X except_handler] ... | -Xn]");
    fprintf(stderr, "\n");
    if (batch) {
        item("[-r | -rn] [-N | -Nn] [-B | -Bn]");
        item("[-c cpu_limit[/host_spec] | -cn] [-F file_limit | -Fn]");
        item("[-M mem_limit | -Mn] [-D data_limit | -Dn] [-S stack_limit | -Sn]");
        item("[-p process_limit | -pn] [-T thread_limit | -Tn]");
        item("[-C core_limit | -Cn] [-W run_limit[/host_spec] | -Wn ] [-ul | -uln]");
        item("[-k chkpnt_dir [init=initial_chkpnt_period] [chkpnt_period] | -kn] [-P project_name | -Pn]");
        item("[-L login_shell | -Ln] [-G user_group | -Gn]");
    }
    item(
        "[-w depend_cond | -wn] [-R res_req [-R res_req ...]| -Rn] [-J job_name | -Jn] [-Jd job_description "
        "| "
        "-Jdn]");
    item("[-wa job_warning_action | -wan] [-wt job_action_warning_time | -wtn]");
    item("[-q queue_name ... | -qn] [-Q requeue_exit_values | -Qn]");
    if (grid) {
        item(
            "[-m \"[host_name|host_group][@cluster_name][[!] | +[pref_level]] | cluster_name[+[pref_level]] "
            "...\" | "
            "-mn]");
    } else {
        item(
            "[-m \"host_name[@cluster_name][[!] | +[pref_level]] | host_group[[!] | +[pref_level]] ...\" | "
            "-mn]");
        item("[-clusters \"all [~cluster_name] ...\" | -clustersn]");
        item("[-clusters \"cluster_name[+[pref_level]] ... [others[+[pref_level]]]\" | -clustersn]");
    }
    item("[-n min_processors[,max_processors] | -nn]");
    item("[-b begin_time | -bn] [-t term_time | -tn]");
    item("[-U reservation_id | -Un]");
    item("[-i in_file | -is in_file | -in | -isn]");
    item("[-o out_file | -on | -oo out_file] [-e err_file | -en | -eo err_file]");
    item("[-u mail_user | -un] [[-f \"lfile op [rfile]\"] ... | -fn] ");
    item("[-E \"pre_exec_command [argument ...]\" | -En]");
    item("[-Ep \"post_exec_command [argument ...]\" | -Epn]");
    item("[-sp job_priority | -spn] [-mig migration_threshold | -mign]");
    item("[-Z \"new_command\" | -Zs \"new_command\" | -Zsn] ");
    item("[-ext \"external_scheduler_options\" ] ");
    item("[-Lp \"license_project\" | -Lpn ] ");
    item("[-app application_profile | -appn ] ");
    item("[-ar | -arn ] [-rnc resize_notify_command | -rncn]");
    item("[-We run_time[/host_spec] | -We+ run_time | -Wep percentage | -Wen ]");
    item("[-cwd \"current_working_directory\" | -cwdn ]");
    item("[-v swap_limit | -vn]");
    item(_i18n_msg_get(vq_catd, 13, 447, "[-a additional_esift_information]"));
    item(_i18n_msg_get(
        vq_catd, 13, 468,
        "[-vc_tmpl none | -vc_tmpln | -vc_vmactionn]\n\t\t[-vc_tmpl any | \"VC_template_name ...\"] "
        "[-vc_mtype pm | -vc_mtype vm [[-vc_vmaction savevm | livemigvm | requeuejob] | "
        "-vc_vmactionn] | -vc_mtype any [[-vc_vmaction savevm | livemigvm | requeuejob] | "
        "-vc_vmactionn]] [-vc_chkpntvm \"[init=initial_chkpnt_period chkpnt_period]\"]"));
    item("[-outdir \"output_directory\" | -outdirn ]");
    item(
        "[-network \"[type=sn_all | sn_single][:protocol=protocol_name[(protocol_count)][,protocol_name[("
        "protocol_count)]]...][:mode=US | IP] [:usage=shared | dedicated][:instance=Positive_Integer]\" | "
        "-networkn]");
    item("[ jobId | \"jobId[index_list]\" ] ");
    fprintf(stderr, "       qzamend [-g job_group | -gn] [jobId] \n");
    fprintf(stderr, "       qzamend [-sla service_class | -slan] [jobId] \n");
    fprintf(stderr, "       qzamend [-aps absolute_priority | -apsn] [jobId] \n");
}

void submitUsage(bool batch, bool js, bool grid) {
    fprintf(stderr, ": qzpost [-x] [-H]");
    if (batch) {
        fprintf(stderr,
                " [-r | -rn] [-N] [-B] [-ar] [-I | -K | -Ip | -Is | -IS | -ISp | -ISs | -IX] [-tty] [-XF]\n");
        item("[-L login_shell] [-c cpu_limit[/host_spec]] [-F file_limit]");
        item("[-W run_limit[/host_spec]] [-P project_name] [-G user_group] [-g job_group]");
        fprintf(stderr, "\t\t%s",
                "[-k chkpnt_dir [init=initial_chkpnt_period] [chkpnt_period] [method=method_name]]");
    }
    fprintf(stderr, "\n");
    if (js) item("[-T time_event] [[-X except_handler] ...]");
    item("[-q queue_name ...] [-R res_req [-R res_req ...]]");
    item("[-Q requeue_exit_values]");
    if (grid) {
        item(
            "[-m \"[host_name|host_group][@cluster_name][[!] | +[pref_level]] | cluster_name[+[pref_level]] "
            "...\"]");
    } else {
        item("[-m \"host_name[@cluster_name][[!] | +[pref_level]] | host_group[[!] | +[pref_level]] ...\"]");
        item("[-clusters \"all [~cluster_name] ...\"]");
        item("[-clusters \"cluster_name[+[pref_level]] ... [others[+[pref_level]]]\"]");
    }
    item("[-n min_processors[,max_processors]] [-J job_name] [-Jd job_description]");
    item("[-b begin_time] [-t term_time] [-u mail_user]");
    item("[-U reservation_id]");
    item("[-i in_file | -is in_file] [-o out_file | -oo out_file] [-e err_file | -eo err_file]");
    item("[-p process_limit] [-M mem_limit] [-D data_limit]");
    item("[-S stack_limit]  [-v swap_limit]");
    item("[-T thread_limit] [-ul]");
    item("[[-f \"lfile op [rfile]\"] ...] [-w depend_cond]");
    item("[-wa job_warning_action] [-wt job_action_warning_time]");
    item("[-E \"pre_exec_command [argument ...]\"] [-Zs]");
    item("[-Ep \"post_exec_command [argument ...]\"]");
    item("[-sp job_priority] [-mig migration_threshold]");
    item("[-sla service_class]");
    item("[-ext \"external_scheduler_options\" ] ");
    item("[-Lp \"license_project\" ] ");
    item("[-app application_profile]");
    item("[-jsdl JSDL_file]");
    item("[-jsdl_strict JSDL_file]");
    item("[-We run_time[/host_spec]]");
    item("[-cwd \"current_working_directory\"]");
    item("[-rnc resize_notify_command]");
    item(_i18n_msg_get(vq_catd, 13, 447, "[-a additional_esift_information]"));
    item(_i18n_msg_get(
        vq_catd, 13, 467,
        "[-vc_tmpl none]\n\t\t[-vc_tmpl any | \"VC_template_name ...\" [-vc_mtype pm | -vc_mtype vm "
        "[-vc_vmaction savevm | livemigvm | requeuejob] | -vc_mtype any [-vc_vmaction savevm | "
        "livemigvm | requeuejob]]] [-vc_chkpntvm \"[init=initial_chkpnt_period chkpnt_period]\"]"));
    item("[-outdir \"output_directory\"]");
    item(
        "[-network \"[type=sn_all | sn_single][:protocol=protocol_name[(protocol_count)][,protocol_name[("
        "protocol_count)]]...][:mode=US | IP][:usage=shared | dedicated][:instance=Positive_Integer]\"]");
    item("[command [argument ...]]");
    fprintf(stderr, "       qzpost [-pack jobs_submission_file]\n");
    fprintf(stderr, "       qzpost [-h | -V | -help [command_option | command_sub_option]]\n");
}

}  // namespace

void subUsage_(uint32_t options, char **errMsg) {
    if (errMsg != nullptr) return;
    const bool grid = isServerMeshgate() != 0;
    const bool batch = vqbMode_ == 1 || vqbMode_ == 3;
    const bool js = vqbMode_ == 2 || vqbMode_ == 3;
    fprintf(stderr, "%s", _i18n_msg_get(vq_catd, 33, 5000, "Usage"));
    if (options & SUB_RESTART)
        restartUsage(grid);
    else if (options & SUB_MODIFY)
        modifyUsage(batch, js, grid);
    else
        submitUsage(batch, js, grid);
    exit(255);
}
