// The power-management microcontroller's command numbers. The power commands
// 4 to 11 are also the supervisor's power command codes: a cycle of the state
// machine ends with one of them, and the microcontroller link would send it.
#pragma once

#define MICOM_CMD_VERSION 1
#define MICOM_CMD_REG_READ 2
#define MICOM_CMD_REG_WRITE 3
#define MICOM_CMD_DCOUT_POWER_OFF 4
#define MICOM_CMD_KEY_POWER_OFF 5
#define MICOM_CMD_ACC_POWER_OFF 6
#define MICOM_CMD_RESET 7
#define MICOM_CMD_VOLTAGE_CUT_OFF 8
#define MICOM_CMD_PARK_TIME_OUT 9
#define MICOM_CMD_HITH_TEMP_OFF 10
#define MICOM_CMD_UPGRADE_RESET 11
#define MICOM_CMD_DEBUG 12
// Commands above this are refused.
#define MICOM_CMD_MAX 12
