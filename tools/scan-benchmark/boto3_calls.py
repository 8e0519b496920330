"""The calls of the benchmarked scan steps, made with boto3 against AWS_ENDPOINT_URL, the same
number of times; prints its own CPU time for them (client creation excluded)."""

import sys
import time

import boto3

REGION = "us-east-1"


def main():
    scans = int(sys.argv[1])
    clients = {name: boto3.client(name, region_name=REGION)
               for name in ("ec2", "s3", "rds", "lambda", "elbv2", "apigateway", "dynamodb",
                            "elasticache", "redshift", "docdb", "neptune")}

    def scan():
        made = 0
        ec2 = clients["ec2"]
        for call in (ec2.describe_vpcs, ec2.describe_subnets, ec2.describe_instances,
                     ec2.describe_security_groups, ec2.describe_internet_gateways,
                     ec2.describe_nat_gateways, ec2.describe_route_tables):
            call()
            made += 1
        clients["s3"].list_buckets()
        clients["rds"].describe_db_instances()
        clients["lambda"].list_functions()
        clients["elbv2"].describe_load_balancers()
        clients["elbv2"].describe_target_groups()
        clients["apigateway"].get_rest_apis(limit=500)
        made += 6
        for name in clients["dynamodb"].list_tables()["TableNames"]:
            clients["dynamodb"].describe_table(TableName=name)
            made += 1
        made += 1
        clients["elasticache"].describe_cache_clusters()
        clients["redshift"].describe_clusters()
        clients["docdb"].describe_db_clusters()
        clients["neptune"].describe_db_clusters()
        return made + 4

    scan()  # warm-up, as the scan does
    start = time.process_time()
    made = sum(scan() for _ in range(scans))
    print(f"cpu_seconds={time.process_time() - start} calls={made}")


if __name__ == "__main__":
    main()
